// The user-defined document properties of binary workbooks as Apache POI 4.0.1
// (Debian libapache-poi-java) reads them, as wbdump "property" lines:
//
//   javac -cp /usr/share/java/poi.jar CustomProps.java
//   java -cp /usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-io.jar:/usr/share/java/commons-codec.jar:. CustomProps FILE.xls...
import java.io.File;
import java.text.SimpleDateFormat;
import java.util.ArrayList;
import java.util.Date;
import java.util.List;
import java.util.TimeZone;
import org.apache.poi.hpsf.CustomProperties;
import org.apache.poi.hpsf.CustomProperty;
import org.apache.poi.hpsf.DocumentSummaryInformation;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.poifs.filesystem.POIFSFileSystem;

public class CustomProps {
    static String text(Object v) {
        if (v == null) return "";
        if (v instanceof Date) {
            SimpleDateFormat f = new SimpleDateFormat("yyyy-MM-dd'T'HH:mm:ss'Z'");
            f.setTimeZone(TimeZone.getTimeZone("UTC"));
            return f.format((Date) v);
        }
        return v.toString();
    }

    public static void main(String[] args) throws Exception {
        for (String path : args) {
            try (POIFSFileSystem fs = new POIFSFileSystem(new File(path), true);
                 HSSFWorkbook wb = new HSSFWorkbook(fs.getRoot(), true)) {
                DocumentSummaryInformation dsi = wb.getDocumentSummaryInformation();
                CustomProperties cps = dsi == null ? null : dsi.getCustomProperties();
                if (cps == null || cps.isEmpty()) continue;
                List<CustomProperty> all = new ArrayList<>(cps.properties());
                all.sort((a, b) -> Long.compare(a.getID(), b.getID()));
                System.out.println("#file\t" + new File(path).getName());
                for (CustomProperty p : all)
                    System.out.println("property\t\tcustom:" + p.getName() + "\t" + text(p.getValue()));
            } catch (Exception e) {
                System.err.println("skipped " + path + ": " + e);
            }
        }
    }
}
