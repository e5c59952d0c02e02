// Writes the -lh1- and -lh2- fixtures of the adaptive Huffman tests: each
// original, and its packed data as jlha's encoders write it (no member header).
//
//   java -cp /usr/share/java/jlha.jar MakeAdaptiveFixtures.java <folder>
//
// mixed.bin    text, a 1,000-byte run, random bytes and repeats from far back
//              (-lh1- and -lh2-)
// halving.bin  random bytes, then text: enough codes for the -lh2- code tree
//              to be halved, with positions on either side of it (-lh2- only)
//
// The data holds no match within its first 64 bytes: there jlha's -lh2-
// encoder counts the position tree's lone first leaf, which this decoder
// does not (it keeps that leaf at frequency 1 until the tree grows).
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;

import jp.gr.java_conf.dangan.util.lha.CompressMethod;
import jp.gr.java_conf.dangan.util.lha.LhaProperty;

public class MakeAdaptiveFixtures {
    private static long seed = 12345;

    private static int next(int bound) {
        seed = (seed * 6364136223846793005L + 1442695040888963407L);
        return (int) ((seed >>> 33) % bound);
    }

    private static String[] vocabulary(int count) {
        String[] words = new String[count];
        for (int i = 0; i < count; i++) {
            StringBuilder w = new StringBuilder();
            int length = 2 + next(6);
            for (int k = 0; k < length; k++) w.append((char) ('a' + next(26)));
            words[i] = w.toString();
        }
        return words;
    }

    private static void text(ByteArrayOutputStream out, String[] words, int bytes) {
        int start = out.size();
        int column = 0;
        while (out.size() - start < bytes) {
            String w = words[next(words.length)];
            byte[] b = (w + (column > 60 ? "\n" : " ")).getBytes();
            column = column > 60 ? 0 : column + b.length;
            out.write(b, 0, b.length);
        }
    }

    private static byte[] mixed() {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        text(out, vocabulary(200), 9000);
        for (int i = 0; i < 1000; i++) out.write('x');
        for (int i = 0; i < 3000; i++) out.write(next(256));
        byte[] sofar = out.toByteArray();
        out.write(sofar, 100, 2000);   // repeats from about 13,000 bytes back
        out.write(sofar, 12000, 500);  // and from about 3,000 back
        text(out, vocabulary(50), 6000);
        return out.toByteArray();
    }

    private static byte[] halving() {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (int i = 0; i < 33000; i++) out.write(next(256));
        text(out, vocabulary(100), 3000);
        return out.toByteArray();
    }

    private static void pack(Path folder, String name, byte[] original, String method, String suffix)
            throws IOException {
        ByteArrayOutputStream packed = new ByteArrayOutputStream();
        OutputStream encoder = CompressMethod.connectEncoder(packed, method, LhaProperty.getProperties());
        encoder.write(original);
        encoder.close();
        Files.write(folder.resolve(name + suffix), packed.toByteArray());
    }

    public static void main(String[] args) throws IOException {
        Path folder = Path.of(args[0]);
        byte[] mixed = mixed();
        Files.write(folder.resolve("mixed.bin"), mixed);
        pack(folder, "mixed", mixed, CompressMethod.LH1, ".lh1");
        pack(folder, "mixed", mixed, CompressMethod.LH2, ".lh2");
        byte[] halving = halving();
        Files.write(folder.resolve("halving.bin"), halving);
        pack(folder, "halving", halving, CompressMethod.LH2, ".lh2");
    }
}
