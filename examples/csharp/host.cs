// A C# host of fictdev through DllImport, for Mono (mcs host.cs && mono host.exe).
using System;
using System.Globalization;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

static class Host {
    // "fictdev" is fictdev.dll on Windows; host.exe.config maps it to
    // libfictdev.so.1 elsewhere, which Mono would otherwise seek as libfictdev.so.
    const string Library = "fictdev";

    // StdCall for the plain and std families, Cdecl for the names beginning
    // with c: it matters on 32-bit Windows only. int is 32 bits in C#.
    [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
    static extern int stdsa(int value, int channel);
    [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
    static extern int stdrsa(int channel);
    [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
    static extern int ea(int channel);
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    static extern double csad(int channel, double value);
    // Texts come back as IntPtr: a string result would have Mono free() the
    // library's pointer. Text arguments go in as Windows-1252 bytes ending in 0.
    [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
    static extern IntPtr csadstr(byte[] channel, byte[] value);
    [DllImport(Library, CallingConvention = CallingConvention.StdCall)]
    static extern IntPtr stdnea(int channel);

    // Needs Mono's I18N.West assembly (libmono-i18n-west4.0-cil).
    static readonly Encoding Windows1252 = Encoding.GetEncoding(1252);

    // The bytes of the NUL-terminated text at pointer, copied out of the library.
    static byte[] BytesAt(IntPtr pointer) {
        int length = 0;
        while (Marshal.ReadByte(pointer, length) != 0) length++;
        var bytes = new byte[length];
        Marshal.Copy(pointer, bytes, 0, length);
        return bytes;
    }

    static byte[] Text(string text) {
        return Windows1252.GetBytes(text + "\0");
    }

    static void Main() {
        var output = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false));
        output.NewLine = "\n";
        output.WriteLine("stdsa(100, 0) = " + stdsa(100, 0));
        output.WriteLine("stdrsa(0) = " + stdrsa(0));
        output.WriteLine("ea(2) = " + ea(2));
        string product = csad(0, 11.0).ToString("R", CultureInfo.InvariantCulture);
        output.WriteLine("csad(0, 11.0) = " + product);
        string sum = Windows1252.GetString(BytesAt(csadstr(Text("0"), Text("3"))));
        output.WriteLine("csadstr(\"0\", \"3\") = \"" + sum + "\"");
        byte[] name = BytesAt(stdnea(1));
        string text = Windows1252.GetString(name);
        output.WriteLine("stdnea(1) = \"" + text + "\" (" + name.Length + " bytes)");
        output.Flush();
    }
}
