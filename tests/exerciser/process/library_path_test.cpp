// fictcall's library path: a bare name, a long path, high bytes.
#include <unistd.h>

#include "fictcall_process.h"

namespace fictcall_process {
namespace {

// The fixture's ea has id 1 and answers id*1000 + channel, so channel 7 gives 1007, which proves
// that the library was loaded and called.
TEST(LibraryPath, NameWithoutSlashIsInTheCurrentDirectory) {
  const std::string lib = library_file(Lib::Fixture);
  const Outcome got = run(Launch{{base_name(lib), "ea", "7"}, {}, Sink::Pipe, dir_name(lib)});
  EXPECT_TRUE(same_output(got.out, "1007\r\n"));
}

TEST(LibraryPath, NameWithoutSlashIsNotSearchedFor) {
  if (windows()) GTEST_SKIP() << "Windows looks a bare name up along its search path: see BareNameOnThePath";
  const std::string lib = library_file(Lib::Fixture);
  // Starting in "/" takes the library out of the current directory, while LD_LIBRARY_PATH would
  // still lead a dlopen search to it. The access violation report therefore shows that no search
  // took place.
  const Outcome got =
      run(Launch{{base_name(lib), "ea", "7"}, {"LD_LIBRARY_PATH=" + dir_name(lib)}, Sink::Pipe, "/"});
  EXPECT_TRUE(same_report(got.out, kAccess, kAccessMessage));
  EXPECT_EQ(got.exit_code, 1);
}

TEST(LibraryPath, BareNameOnThePath) {
  if (!windows()) GTEST_SKIP() << "a Windows test";
  const std::string lib = library_file(Lib::Fixture);
  const Outcome got =
      run(Launch{{base_name(lib), "ea", "7"}, {"WINEPATH=" + windows_path(dir_name(lib))}, Sink::Pipe, "/"});
  EXPECT_TRUE(same_output(got.out, "1007\r\n"));
}

TEST(LibraryPath, LongPathUsedWhole) {
  if (windows()) GTEST_SKIP() << "the Windows build keeps the first 255 characters: see FirstCharactersUsed";
  const std::string lib = library_file(Lib::Fixture);
  // Each "/." adds two characters and still names the same directory, so the path grows past 600
  // without needing deep folders. Cut anywhere in that stretch, it would name a directory and the
  // load would fail.
  std::string path = dir_name(lib);
  while (path.size() < 600) path += "/.";
  path += "/" + base_name(lib);
  const Outcome got = run(Launch{{path, "ea", "7"}});
  EXPECT_TRUE(same_output(got.out, "1007\r\n"));
}

// Windows: the path is held in 256 bytes, its first 255 characters used.
TEST(LibraryPath, FirstCharactersUsed) {
  if (!windows()) GTEST_SKIP() << "a Windows test";
  const TempDir dir("fictcall_path");
  const std::string folder = windows_path(dir.path) + "\\";
  const std::string dll = ".dll";
  // The sizes are unsigned, so a longer temporary folder would make the subtractions below wrap
  // round. With a folder of 40 characters, name255 gets 255 - 40 - 4 = 211 times 'f'.
  ASSERT_LT(folder.size() + dll.size() + 1, 255u);
  // The names that make a path of exactly 255 and 256 characters.
  const std::string name255 = std::string(255 - folder.size() - dll.size(), 'f') + dll;
  const std::string name256 = std::string(256 - folder.size() - dll.size(), 'f') + dll;
  ASSERT_TRUE(copy_file(library_file(Lib::Fixture), dir.path + "/" + name255));
  ASSERT_TRUE(copy_file(library_file(Lib::Fixture), dir.path + "/" + name256));

  Outcome got = run(Launch{{folder + name255, "ea", "7"}});
  EXPECT_TRUE(same_output(got.out, "1007\r\n")) << "255 characters";
  // Cut after 255 characters, this is the path of the run before, so the same file loads.
  got = run(Launch{{folder + name255 + "-past-the-buffer", "ea", "7"}});
  EXPECT_TRUE(same_output(got.out, "1007\r\n")) << "characters after the 255th";
  // The cut drops the last "l", and the remaining name, ending in ".dl", matches neither copy.
  got = run(Launch{{folder + name256, "ea", "7"}});
  EXPECT_TRUE(same_report(got.out, kAccess, kAccessMessage)) << "256 characters";
}

TEST(LibraryPath, HighBytesInPath) {
  const TempDir dir("fictcall_path");
  // On Windows the path's bytes are the code page's, é and €; Wine's file
  // name holds them in UTF-8.
  const std::string link = dir.path + (windows() ? "/lib\xC3\xA9\xE2\x82\xAC.dll" : "/lib\xE9\x80\xFF.so");
  // The link gives the fixture an awkward name without copying it. The POSIX name is not valid
  // UTF-8, so it only works if its bytes pass through unchanged.
  ASSERT_EQ(symlink(library_file(Lib::Fixture).c_str(), link.c_str()), 0);
  const Outcome got = run(Launch{{path_arg(link), "ea", "7"}, utf8_file_names()});
  EXPECT_TRUE(same_output(got.out, "1007\r\n"));
}

}  // namespace
}  // namespace fictcall_process
