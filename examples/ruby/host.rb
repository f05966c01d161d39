# A Ruby host of fictdev through Fiddle: ruby host.rb [path of the library]
require 'fiddle'

lib = Fiddle.dlopen(ARGV[0] || (Gem.win_platform? ? 'fictdev.dll' : 'libfictdev.so.1'))
# The plain and std families are stdcall on 32-bit Windows, the only place
# where Fiddle defines STDCALL; the names beginning with c are cdecl.
STD = defined?(Fiddle::Function::STDCALL) ? Fiddle::Function::STDCALL : Fiddle::Function::DEFAULT
C = Fiddle::Function::DEFAULT
I32 = Fiddle::TYPE_INT32_T
TEXT = Fiddle::TYPE_VOIDP

def export(lib, name, args, result, abi)
  Fiddle::Function.new(lib[name], args, result, abi)
end

stdsa = export(lib, 'stdsa', [I32, I32], I32, STD)
stdrsa = export(lib, 'stdrsa', [I32], I32, STD)
ea = export(lib, 'ea', [I32], I32, STD)
csad = export(lib, 'csad', [I32, Fiddle::TYPE_DOUBLE], Fiddle::TYPE_DOUBLE, C)
csadstr = export(lib, 'csadstr', [TEXT, TEXT], TEXT, C)
stdnea = export(lib, 'stdnea', [I32], TEXT, STD)

# to_s copies a text's bytes into a binary string; force_encoding names
# their code page and encode converts them.
def utf8(bytes)
  bytes.force_encoding('Windows-1252').encode('UTF-8')
end

puts "stdsa(100, 0) = #{stdsa.call(100, 0)}"
puts "stdrsa(0) = #{stdrsa.call(0)}"
puts "ea(2) = #{ea.call(2)}"
puts format('csad(0, 11.0) = %.17g', csad.call(0, 11.0))
# A Ruby string argument is passed as its bytes.
puts %(csadstr("0", "3") = "#{utf8(csadstr.call('0', '3').to_s)}")
name = stdnea.call(1).to_s
puts %(stdnea(1) = "#{utf8(name)}" (#{name.bytesize} bytes))
