// Made once with Apache POI 4.0.1 from Debian (libapache-poi-java):
//   javac -cp /usr/share/java/poi.jar PicList.java
//   java -cp /usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-io.jar:/usr/share/java/commons-codec.jar:. PicList tests/data/biff8/*.xls
import java.io.*;
import java.util.*;
import java.util.zip.CRC32;
import org.apache.poi.hssf.usermodel.*;

// Lists the pictures of the drawing group of each workbook: index, format,
// size and CRC-32 of the bytes POI gives out.
public class PicList {
    public static void main(String[] args) throws Exception {
        for (String path : args) {
            String name = new File(path).getName();
            try (FileInputStream in = new FileInputStream(path)) {
                HSSFWorkbook wb = new HSSFWorkbook(in);
                List<HSSFPictureData> pics = wb.getAllPictures();
                int i = 0;
                for (HSSFPictureData p : pics) {
                    ++i;
                    byte[] d = p.getData();
                    CRC32 crc = new CRC32();
                    crc.update(d);
                    System.out.printf("%s\t%d\t%s\t%d\t%08x%n", name, i, p.suggestFileExtension(), d.length, crc.getValue());
                }
            } catch (Exception e) {
                System.out.printf("%s\terror\t%s%n", name, e.toString().replace('\t', ' ').replace('\n', ' '));
            }
        }
    }
}
