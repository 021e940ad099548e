// Made once with Apache POI 4.0.1 from Debian (libapache-poi-java):
//   javac -cp /usr/share/java/poi.jar OptList.java
//   java -cp /usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-io.jar:/usr/share/java/commons-codec.jar:. OptList tests/data/biff8/*.xls
import java.io.*;
import java.util.*;
import org.apache.poi.ddf.*;
import org.apache.poi.hssf.record.EscherAggregate;
import org.apache.poi.hssf.usermodel.*;

// Lists the properties of every OPT record (0xF00B) of each sheet's drawing,
// in tree order: file, sheet (0-based), OPT number in the sheet, property id,
// b when the blip flag is set, c when complex, the value (complex: the
// length of the data POI keeps).
public class OptList {
    static void walk(String name, int sheet, int[] n, List<EscherRecord> records) {
        for (EscherRecord r : records) {
            if (r instanceof EscherOptRecord) {
                int opt = n[0]++;
                for (EscherProperty p : ((EscherOptRecord) r).getEscherProperties()) {
                    String flags = (p.isBlipId() ? "b" : "") + (p.isComplex() ? "c" : "");
                    long value = p instanceof EscherComplexProperty
                            ? ((EscherComplexProperty) p).getComplexData().length
                            : ((EscherSimpleProperty) p).getPropertyValue() & 0xFFFFFFFFL;
                    System.out.printf("%s\t%d\t%d\t%d\t%s\t%d%n", name, sheet, opt, p.getPropertyNumber(), flags, value);
                }
            }
            walk(name, sheet, n, r.getChildRecords());
        }
    }

    public static void main(String[] args) throws Exception {
        for (String path : args) {
            String name = new File(path).getName();
            try (FileInputStream in = new FileInputStream(path)) {
                HSSFWorkbook wb = new HSSFWorkbook(in);
                for (int s = 0; s < wb.getNumberOfSheets(); ++s) {
                    EscherAggregate agg;
                    try {
                        agg = wb.getSheetAt(s).getDrawingEscherAggregate();
                    } catch (Exception e) {
                        System.out.printf("%s\t%d\terror\t%s%n", name, s, e.toString().replace('\t', ' ').replace('\n', ' '));
                        continue;
                    }
                    if (agg != null)
                        walk(name, s, new int[] {0}, agg.getEscherRecords());
                }
            } catch (Exception e) {
                System.out.printf("%s\terror\t%s%n", name, e.toString().replace('\t', ' ').replace('\n', ' '));
            }
        }
    }
}
