// Makes the packed fixtures of the Huffman decoder tests with jlha-utils'
// Java library (Debian package jlha-utils):
//   javac -cp /usr/share/java/jlha.jar -d /tmp MakeFixtures.java
//   java -cp /usr/share/java/jlha.jar:/tmp MakeFixtures .
// Writes original.bin (text, binary bytes, a long run and repeats far apart)
// and original.<method>, its packed data, for -lh3- .. -lh7-.
import java.io.ByteArrayOutputStream;
import java.io.FileOutputStream;
import java.io.OutputStream;
import java.util.Random;

import jp.gr.java_conf.dangan.util.lha.CompressMethod;
import jp.gr.java_conf.dangan.util.lha.LhaProperty;

public class MakeFixtures {
    static byte[] original() {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        Random random = new Random(20240601L);
        String[] words = {"lorem", "ipsum", "dolor", "sit", "amet", "huffman", "window", "block", "code\n"};
        StringBuilder text = new StringBuilder();
        while (text.length() < 9000) text.append(words[random.nextInt(words.length)]).append(' ');
        byte[] textBytes = text.toString().getBytes();
        out.write(textBytes, 0, textBytes.length);
        byte[] noise = new byte[1500];  // few matches: long codes and literals
        random.nextBytes(noise);
        out.write(noise, 0, noise.length);
        for (int i = 0; i < 3000; ++i) out.write('z');  // a long run: longest matches
        out.write(noise, 0, 1200);  // repeats 4,500 bytes back
        out.write(textBytes, 0, 6000);  // repeats about 14,700 bytes back
        out.write(noise, 300, 1000);  // about 11,000 bytes back
        out.write(textBytes, 2000, 4000);  // about 22,700 bytes back
        return out.toByteArray();
    }

    public static void main(String[] args) throws Exception {
        String dir = args.length > 0 ? args[0] : ".";
        byte[] data = original();
        try (FileOutputStream f = new FileOutputStream(dir + "/original.bin")) {
            f.write(data);
        }
        String[] methods = {CompressMethod.LH3, CompressMethod.LH4, CompressMethod.LH5, CompressMethod.LH6,
                            CompressMethod.LH7};
        for (String method : methods) {
            ByteArrayOutputStream packed = new ByteArrayOutputStream();
            OutputStream encoder = CompressMethod.connectEncoder(packed, method, LhaProperty.getProperties());
            encoder.write(data);
            encoder.close();
            String name = method.replace("-", "");
            try (FileOutputStream f = new FileOutputStream(dir + "/original." + name)) {
                f.write(packed.toByteArray());
            }
        }
    }
}
