// Packs a list of files into one LZH archive with jlha's library, every member
// with the one method given. Run from the source file:
//   java -cp /usr/share/java/jlha.jar pack_with_jlha.java ARCHIVE METHOD ROOT LIST
// LIST holds one path a line, relative to ROOT; each becomes a member of that
// name. Every member gets the same fixed time stamp and header level 2, so the
// archive depends only on the files' bytes and their order.
//
// Each member is compressed here and handed over as already compressed, so it
// keeps METHOD even where its packed data comes out larger than the file (as
// for gzip files): jlha's own streams would store such a member as -lh0- or
// drop it, and the benchmark would then not decode that data with METHOD.
//
// An -lh2- member begins with 80 bytes that hold no match (0x80 .. 0xCF), then
// the file's bytes: jlha's -lh2- encoder counts the position tree's lone first
// leaf, which a reader of the format never counts, so a position coded within
// the first 64 bytes would decode differently. Its members are 80 bytes larger.
import java.io.BufferedOutputStream;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.Date;
import java.util.List;
import java.util.Properties;

import jp.gr.java_conf.dangan.util.lha.CRC16;
import jp.gr.java_conf.dangan.util.lha.CompressMethod;
import jp.gr.java_conf.dangan.util.lha.LhaHeader;
import jp.gr.java_conf.dangan.util.lha.LhaOutputStream;
import jp.gr.java_conf.dangan.util.lha.LhaProperty;

public class pack_with_jlha {
    private static final long kFixedTime = 1577836800000L;  // 2020-01-01 00:00:00 UTC
    private static final int kHeaderLevel = 2;
    private static final String kLh2Method = "-lh2-";
    private static final int kLh2LeadLength = 80;
    private static final int kLh2LeadFirstByte = 0x80;

    public static void main(String[] args) throws IOException {
        if (args.length != 4) {
            System.err.println("usage: pack_with_jlha ARCHIVE METHOD ROOT LIST");
            System.exit(2);
        }
        File archive = new File(args[0]);
        String method = args[1];
        File root = new File(args[2]);
        List<String> paths = Files.readAllLines(new File(args[3]).toPath(), StandardCharsets.UTF_8);
        Properties properties = LhaProperty.getProperties();

        try (LhaOutputStream out =
                 new LhaOutputStream(new BufferedOutputStream(new FileOutputStream(archive), 1 << 20), properties)) {
            for (String path : paths) {
                if (path.isEmpty()) continue;
                byte[] original = Files.readAllBytes(new File(root, path).toPath());
                if (method.equals(kLh2Method)) original = withLh2Lead(original);

                ByteArrayOutputStream packed = new ByteArrayOutputStream(original.length / 2 + 64);
                try (OutputStream encoder = CompressMethod.connectEncoder(packed, method, properties)) {
                    encoder.write(original);
                }
                CRC16 crc = new CRC16();
                crc.update(original);

                LhaHeader header = new LhaHeader(path, new Date(kFixedTime));
                header.setCompressMethod(method);
                header.setHeaderLevel(kHeaderLevel);
                header.setOriginalSize(original.length);
                header.setCompressedSize(packed.size());
                header.setCRC((int) crc.getValue());
                out.putNextEntryAlreadyCompressed(header);
                packed.writeTo(out);
                out.closeEntry();
            }
        }
    }

    private static byte[] withLh2Lead(byte[] file) {
        byte[] member = new byte[kLh2LeadLength + file.length];
        for (int i = 0; i < kLh2LeadLength; ++i) member[i] = (byte) (kLh2LeadFirstByte + i);
        System.arraycopy(file, 0, member, kLh2LeadLength, file.length);
        return member;
    }
}
