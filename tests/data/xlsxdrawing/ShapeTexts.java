// Made once with Apache POI 4.0.1 from Debian (libapache-poi-java): the
// shapes of each sheet's DrawingML drawing that carry text, in drawing order
// (group members after their group), with their name, text and text link.
// Run from the source folder:
//   javac -cp '/usr/share/java/*' -d /tmp/st tests/data/xlsxdrawing/ShapeTexts.java
//   java -cp "/usr/share/java/*:/tmp/st" ShapeTexts tests/data/xlsx/*.xls? > tests/data/xlsxdrawing/shapetexts.tsv
import java.io.*;
import java.util.*;
import org.apache.poi.xssf.usermodel.*;

public class ShapeTexts {
    static String esc(String s) {
        return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n");
    }

    static void walk(String file, String sheet, Iterable<XSSFShape> shapes) {
        for (XSSFShape s : shapes) {
            if (s instanceof XSSFShapeGroup) {
                walk(file, sheet, (XSSFShapeGroup) s);
            } else if (s instanceof XSSFSimpleShape) {
                XSSFSimpleShape t = (XSSFSimpleShape) s;
                String text = t.getText();
                if (text == null || text.isEmpty())
                    continue;
                String link = "";
                System.out.printf("%s\t%s\t%s\t%s\t%s%n", file, sheet, esc(t.getShapeName()), esc(text), esc(link));
            }
        }
    }

    public static void main(String[] args) throws Exception {
        for (String path : args) {
            String file = new File(path).getName();
            try (XSSFWorkbook wb = new XSSFWorkbook(new FileInputStream(path))) {
                for (int i = 0; i < wb.getNumberOfSheets(); ++i) {
                    XSSFSheet sheet = wb.getSheetAt(i);
                    XSSFDrawing d = sheet.getDrawingPatriarch();
                    if (d != null)
                        walk(file, sheet.getSheetName(), d.getShapes());
                }
            } catch (Exception e) {
                System.err.println(file + ": " + e);
            }
        }
    }
}
