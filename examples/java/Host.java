// A Java host of fictdev through JNA: java -cp /usr/share/java/jna.jar Host.java [path of the library]
import com.sun.jna.Function;
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.Platform;
import com.sun.jna.Pointer;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.PrintStream;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.util.Map;

public class Host {
    // The plain and std families: stdcall on 32-bit Windows, which JNA is
    // told through an option there only (elsewhere it rejects the convention).
    public interface Std extends Library {
        int stdsa(int value, int channel);
        int stdrsa(int channel);
        int ea(int channel);
        // Texts come back as a Pointer: as a String JNA would decode them as
        // UTF-8 and turn the byte 0xE9 of é into U+FFFD.
        Pointer stdnea(int channel);
    }

    // The names beginning with c: cdecl, JNA's default.
    public interface C extends Library {
        double csad(int channel, double value);
        // Text arguments go in as Windows-1252 bytes ending in 0.
        Pointer csadstr(byte[] channel, byte[] value);
    }

    static final Charset WINDOWS_1252 = Charset.forName("windows-1252");

    // The bytes of the NUL-terminated text at pointer, copied out of the library.
    static byte[] bytesAt(Pointer pointer) {
        return pointer.getByteArray(0, (int) pointer.indexOf(0, (byte) 0));
    }

    static byte[] text(String text) {
        return (text + "\0").getBytes(WINDOWS_1252);
    }

    public static void main(String[] args) {
        String path = args.length > 0 ? args[0] : Platform.isWindows() ? "fictdev" : "libfictdev.so.1";
        Map<String, Object> stdOptions = Platform.isWindows() && !Platform.is64Bit()
            ? Map.of(Library.OPTION_CALLING_CONVENTION, Function.ALT_CONVENTION)
            : Map.of();
        Std std = Native.load(path, Std.class, stdOptions);
        C c = Native.load(path, C.class);

        PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true, StandardCharsets.UTF_8);
        out.println("stdsa(100, 0) = " + std.stdsa(100, 0));
        out.println("stdrsa(0) = " + std.stdrsa(0));
        out.println("ea(2) = " + std.ea(2));
        out.println("csad(0, 11.0) = " + c.csad(0, 11.0));
        out.println("csadstr(\"0\", \"3\") = \""
            + new String(bytesAt(c.csadstr(text("0"), text("3"))), WINDOWS_1252) + "\"");
        byte[] name = bytesAt(std.stdnea(1));
        out.println("stdnea(1) = \"" + new String(name, WINDOWS_1252) + "\" (" + name.length + " bytes)");
    }
}
