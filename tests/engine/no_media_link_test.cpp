// The engine binds the media libraries at run time only. Linking one of them
// by accident (a stray -l flag, a pkg-config --libs) would go unnoticed at
// build time, so the test binary reads its own dynamic section and checks
// that none of them is among the libraries it needs.
#include <elf.h>
#include <glob.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Reads one ELF64 file just far enough to list its DT_NEEDED entries.
class TElfNeededReader {
public:
  // Measures the file once; every later read is checked against this size.
  explicit TElfNeededReader(const std::string& path) : FIn(path, std::ios::binary), FPath(path) {
    if (!FIn) Fail("cannot open");
    FIn.seekg(0, std::ios::end);
    const std::streamoff size = FIn.tellg();
    if (size < 0) Fail("cannot size");
    FSize = static_cast<uint64_t>(size);
  }

  // Checks the header for 64-bit little-endian ELF, since only then do the Elf64 structures match
  // the bytes. Then it reads all section headers and, for each dynamic section, collects the
  // DT_NEEDED names from the string table that the section's link field points to.
  std::vector<std::string> Needed() {
    const auto header = Read<Elf64_Ehdr>(0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) Fail("no ELF magic");
    if (header.e_ident[EI_CLASS] != ELFCLASS64) Fail("not a 64-bit ELF file");
    if (header.e_ident[EI_DATA] != ELFDATA2LSB) Fail("not little-endian");
    if (header.e_shentsize != sizeof(Elf64_Shdr)) Fail("unexpected section header size");

    // With no section headers, the list is empty and the call ends with "no dynamic section".
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (size_t i = 0; i < sections.size(); ++i)
      sections[i] = Read<Elf64_Shdr>(header.e_shoff + i * sizeof(Elf64_Shdr));

    std::vector<std::string> needed;
    bool sawDynamic = false;
    for (const Elf64_Shdr& dynamic : sections) {
      if (dynamic.sh_type != SHT_DYNAMIC) continue;
      sawDynamic = true;
      // The dynamic section's link field names its string table.
      if (dynamic.sh_link >= sections.size()) Fail("dynamic string table index out of range");
      const Elf64_Shdr& strings = sections[dynamic.sh_link];
      if (strings.sh_type != SHT_STRTAB) Fail("dynamic link is not a string table");
      const std::vector<char> table = ReadBytes(strings.sh_offset, strings.sh_size);

      // The condition stops before an entry that would not fit entirely inside the section.
      for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
        const auto entry = Read<Elf64_Dyn>(dynamic.sh_offset + at);
        if (entry.d_tag == DT_NULL) break;
        if (entry.d_tag != DT_NEEDED) continue;
        const uint64_t offset = entry.d_un.d_val;
        if (offset >= table.size()) Fail("needed name outside the string table");
        // The name must end inside the table, so a corrupt offset cannot make the string read past
        // it.
        const void* end = std::memchr(table.data() + offset, '\0', table.size() - offset);
        if (end == nullptr) Fail("unterminated needed name");
        needed.emplace_back(table.data() + offset);
      }
    }
    if (!sawDynamic) Fail("no dynamic section");
    return needed;
  }

private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(FPath + ": " + what);
  }

  std::vector<char> ReadBytes(uint64_t offset, uint64_t size) {
    // Comparing against FSize - offset instead of offset + size keeps huge values from wrapping
    // around and passing the check.
    if (offset > FSize || size > FSize - offset) Fail("read past the end of the file");
    std::vector<char> bytes(size);
    FIn.seekg(static_cast<std::streamoff>(offset));
    if (!FIn.read(bytes.data(), static_cast<std::streamsize>(size))) Fail("short read");
    return bytes;
  }

  template <typename T>
  T Read(uint64_t offset) {
    const std::vector<char> bytes = ReadBytes(offset, sizeof(T));
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
  }

  std::ifstream FIn;
  std::string FPath;
  uint64_t FSize = 0;
};

// "libav" covers libavcodec, libavformat, libavutil and the other libav* libraries.
const char* const kMediaPrefixes[] = {"libav", "libsw", "libSDL2", "libSoundTouch", "libmfx",
                                      "libpostproc"};

std::vector<std::string> MediaLibraries(const std::vector<std::string>& needed) {
  std::vector<std::string> media;
  for (const std::string& name : needed)
    for (const char* prefix : kMediaPrefixes)
      if (name.rfind(prefix, 0) == 0) media.push_back(name);
  return media;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  // Names separated by ", ", with no separator before the first.
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

TEST(NoMediaLinkTest, TestBinaryNeedsNoMediaLibrary) {
  // /proc/self/exe is the running test binary itself.
  const std::vector<std::string> needed = TElfNeededReader("/proc/self/exe").Needed();
  // A parser that finds nothing would pass the real check vacuously.
  ASSERT_FALSE(needed.empty());
  // libc must be found, which shows that the parser reads real entries.
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end()) << Joined(needed);
  EXPECT_TRUE(MediaLibraries(needed).empty()) << "linked: " << Joined(MediaLibraries(needed));
}

// The same check on a library that does link FFmpeg must flag it.
TEST(NoMediaLinkTest, CheckFlagsALibraryThatLinksFFmpeg) {
  glob_t found{};
  // Looks in any multiarch directory; the path is copied before globfree frees gl_pathv.
  const bool hit = glob("/usr/lib/*/libavformat.so.59", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  const std::string path = hit ? found.gl_pathv[0] : "";
  globfree(&found);
  if (!hit) GTEST_SKIP() << "no system libavformat.so.59";

  const std::vector<std::string> media = MediaLibraries(TElfNeededReader(path).Needed());
  // A real libavformat needs libavcodec and libavutil, so the check must report both.
  EXPECT_NE(std::find(media.begin(), media.end(), "libavcodec.so.59"), media.end()) << Joined(media);
  EXPECT_NE(std::find(media.begin(), media.end(), "libavutil.so.57"), media.end()) << Joined(media);
}

TEST(NoMediaLinkTest, ReaderRejectsAFileThatIsNotElf) {
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/no_media_link.XXXXXX";
  // mkstemp replaces the XXXXXX in place, which is why the string's own writable buffer is passed.
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  const char text[] = "#!/bin/sh\necho this is a script, not an ELF file\n";
  const bool written = write(fd, text, sizeof text - 1) == ssize_t(sizeof text - 1);
  close(fd);
  ASSERT_TRUE(written);
  // The script text fails the ELF magic check.
  EXPECT_THROW(TElfNeededReader(path).Needed(), std::runtime_error);
  unlink(path.c_str());
  // A missing file already throws in the constructor, which EXPECT_THROW also catches.
  EXPECT_THROW(TElfNeededReader("/nonexistent/file").Needed(), std::runtime_error);
}

}  // namespace
