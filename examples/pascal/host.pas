{ A Free Pascal host of fictdev through external declarations: fpc host.pas && ./host }
program host;

{$mode objfpc}{$H+}

uses
  SysUtils, fpwidestring, cp1252; { conversions without the C library, and the code page's table }

const
  {$ifdef WINDOWS}
  Library_ = 'fictdev.dll';
  {$else}
  Library_ = 'fictdev'; { linked as -lfictdev: the program needs libfictdev.so.1 }
  {$endif}

{ LongInt, not Integer: Integer is 16 bits in Free Pascal's default mode.
  stdcall for the plain and std families, cdecl for the names beginning with
  c: it matters on 32-bit Windows only. }
function stdsa(value, channel: LongInt): LongInt; stdcall; external Library_;
function stdrsa(channel: LongInt): LongInt; stdcall; external Library_;
function ea(channel: LongInt): LongInt; stdcall; external Library_;
function csad(channel: LongInt; value: Double): Double; cdecl; external Library_;
{ Texts are PAnsiChar both ways; the results are the library's, never freed. }
function csadstr(channel, value: PAnsiChar): PAnsiChar; cdecl; external Library_;
function stdnea(channel: LongInt): PAnsiChar; stdcall; external Library_;

{ A copy of the library's bytes, marked as Windows-1252 so that assigning it
  to a UTF8String converts it. }
function Text1252(p: PAnsiChar): RawByteString;
begin
  Result := p;
  SetCodePage(Result, 1252, False);
end;

function Utf8(const s: RawByteString): UTF8String;
begin
  Result := s;
end;

var
  name: RawByteString;
begin
  WriteLn('stdsa(100, 0) = ', stdsa(100, 0));
  WriteLn('stdrsa(0) = ', stdrsa(0));
  WriteLn('ea(2) = ', ea(2));
  WriteLn('csad(0, 11.0) = ', FloatToStrF(csad(0, 11.0), ffGeneral, 17, 0));
  WriteLn('csadstr("0", "3") = "', Utf8(Text1252(csadstr('0', '3'))), '"');
  name := Text1252(stdnea(1));
  WriteLn('stdnea(1) = "', Utf8(name), '" (', Length(name), ' bytes)');
end.
