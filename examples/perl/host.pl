# A Perl host of fictdev through FFI::Platypus: perl host.pl [path of the library]
use strict;
use warnings;
use Encode qw(decode);
use FFI::Platypus 2.00;

# Without it every character below 256 goes out as one byte: é as 0xE9.
binmode STDOUT, ':encoding(UTF-8)';

my $path = $ARGV[0] // ($^O eq 'MSWin32' ? 'fictdev.dll' : 'libfictdev.so.1');
# The plain and std families are stdcall on 32-bit Windows, the only place
# where Platypus knows that ABI; the names beginning with c are cdecl.
my $std = FFI::Platypus->new(api => 2, lib => $path);
$std->abi('stdcall') if $^O eq 'MSWin32' && exists FFI::Platypus->abis->{stdcall};
my $c = FFI::Platypus->new(api => 2, lib => $path);

$std->attach(stdsa => ['sint32', 'sint32'] => 'sint32');
$std->attach(stdrsa => ['sint32'] => 'sint32');
$std->attach(ea => ['sint32'] => 'sint32');
$c->attach(csad => ['sint32', 'double'] => 'double');
# A string result is copied into a Perl string of the bytes; nothing is
# freed. Text arguments go in as Perl strings of Windows-1252 bytes.
$c->attach(csadstr => ['string', 'string'] => 'string');
$std->attach(stdnea => ['sint32'] => 'string');

printf "stdsa(100, 0) = %d\n", stdsa(100, 0);
printf "stdrsa(0) = %d\n", stdrsa(0);
printf "ea(2) = %d\n", ea(2);
printf "csad(0, 11.0) = %.17g\n", csad(0, 11.0);
printf "csadstr(\"0\", \"3\") = \"%s\"\n", decode('cp1252', csadstr('0', '3'));
my $name = stdnea(1);
printf "stdnea(1) = \"%s\" (%d bytes)\n", decode('cp1252', $name), length $name;
