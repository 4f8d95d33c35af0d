// The run-time library loader: where each library comes from (the library
// folder first, else the system), how failures are reported and rolled back,
// that every function pointer is bound on load and cleared on unload, and
// that the libraries' log output reaches the engine's logger.
//
// Under ctest every test runs in a process of its own; the fixture still
// resets the process-wide loader so that the binary can also be run whole.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include "engine/loader.h"

#include <dlfcn.h>
#include <glob.h>
#include <link.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/exceptions.h"
#include "engine/logger.h"
#include "loader/ff_api.h"
#include "loader/sdl_state.h"
#include "log/log_unit.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// Helpers

// A fresh, empty folder removed again with everything in it.
class TTempDir {
public:
  // TMPDIR is used only when set and non-empty; mkdtemp overwrites the XXXXXX inside the buffer,
  // which is why the pattern is a writable std::string.
  TTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/loader_test.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Canonical, so that it compares equal to the paths in /proc/self/maps.
    FPath = fs::canonical(pattern).string();
  }
  // Removal errors are ignored so that the destructor never throws, even while the stack unwinds
  // after a failed assertion.
  ~TTempDir() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  // Copying is deleted because two owners would each remove the same folder.
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
  std::string FPath;
};

// Any earlier content is truncated. The stream state is checked after the write, so a failed open
// or write throws instead of leaving an empty file for the loader to find.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The file the system's search would find for a soname, resolved through
// its symlinks. Globbed rather than dlopen'ed: opening it would map the
// system copy into this process.
std::string SystemLibraryFile(const std::string& soname) {
  // The one-level wildcards match multiarch folders such as /usr/lib/x86_64-linux-gnu/ before the
  // flat ones are tried. The first folder with a match wins, and within it glob's sorted first
  // path.
  for (const char* folder : {"/usr/lib/*/", "/lib/*/", "/usr/lib/", "/lib/", "/usr/lib64/"}) {
    glob_t found{};
    const std::string pattern = std::string(folder) + soname;
    // glob returns non-zero when nothing matches. gl_pathc is checked as well before gl_pathv is
    // read.
    const bool hit = glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    // The path is copied out before globfree releases gl_pathv.
    std::string path = hit ? found.gl_pathv[0] : "";
    globfree(&found);
    // canonical follows the soname's symlinks to the file they end in, which is the name that
    // appears in /proc/self/maps.
    if (hit) return fs::canonical(path).string();
  }
  // An empty result means that no searched folder has the soname; every caller asserts on this.
  return "";
}

// The path the dynamic linker opened for a handle.
std::string LoadedPath(void* handle) {
  // The link map holds the name the dynamic linker used to open the object. The result is empty
  // for a null handle or a failed query.
  link_map* map = nullptr;
  if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return "";
  // l_name is checked for null before it becomes a std::string.
  return map->l_name ? map->l_name : "";
}

// Every file path currently mapped into the process.
std::vector<std::string> MappedFiles() {
  // A line ends in a path only when a file backs that mapping. Anonymous ones such as [heap] have
  // no " /" and are skipped. For example, "... r-xp 00000000 08:01 1234   /usr/lib/libc.so.6"
  // yields "/usr/lib/libc.so.6".
  std::vector<std::string> files;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.find(" /");
    // A file mapped in several segments appears once per segment. Callers only search the list, so
    // the duplicates do no harm.
    if (slash != std::string::npos) files.push_back(line.substr(slash + 1));
  }
  return files;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Expands a set bitmask into its row indexes in ascending order. For example,
// LibrarySetOf(libAvutil) | LibrarySetOf(libAvcodec) gives {libAvutil, libAvcodec}.
std::vector<int> Members(TLibrarySet set) {
  std::vector<int> rows;
  for (int i = 0; i < LibraryCount; ++i)
    if (set & LibrarySetOf(i)) rows.push_back(i);
  return rows;
}

// These seven rows are the ones the folder test copies from the system into the library folder.
const int kFFmpegRows[] = {libAvutil,   libSwscale,  libSwresample, libAvcodec,
                           libAvformat, libAvfilter, libAvdevice};

// The state of every function pointer of one library, generated from the
// same list the loader binds from, so no function can be forgotten here.
struct TPointerState {
  const char* Name;
  bool Optional;
  void* Address;
};

// Every entry of a list macro becomes a row with its name as a string, its optional flag and the
// current value of its ff:: pointer. A row therefore shows the binding as it stands when
// PointersOf is called.
#define LT_ROW(name, optional) rows.push_back({#name, optional, reinterpret_cast<void*>(ff::name)});
#define LT_MANDATORY(name) LT_ROW(name, false)
#define LT_OPTIONAL(name, type) LT_ROW(name, true)
// Typed entries count as mandatory; their type argument is ignored here.
#define LT_TYPED(name, type) LT_ROW(name, false)
// Each case expands one library's function list through the three row makers.
#define LT_CASE(index, LIST)                      \
  case index:                                     \
    LIST(LT_MANDATORY, LT_OPTIONAL, LT_TYPED)     \
    break;

// An index without a case yields an empty list, and ExpectAllBound rejects an empty list.
std::vector<TPointerState> PointersOf(int index) {
  std::vector<TPointerState> rows;
  switch (index) {
    LT_CASE(libAvutil, FF_AVUTIL_FUNCTIONS)
    LT_CASE(libSwscale, FF_SWSCALE_FUNCTIONS)
    LT_CASE(libSwresample, FF_SWRESAMPLE_FUNCTIONS)
    LT_CASE(libAvcodec, FF_AVCODEC_FUNCTIONS)
    LT_CASE(libAvformat, FF_AVFORMAT_FUNCTIONS)
    LT_CASE(libAvfilter, FF_AVFILTER_FUNCTIONS)
    LT_CASE(libAvdevice, FF_AVDEVICE_FUNCTIONS)
    LT_CASE(libC, FF_LIBC_FUNCTIONS)
    LT_CASE(libSDL2, FF_SDL2_FUNCTIONS)
    LT_CASE(libSoundTouch, FF_SOUNDTOUCH_FUNCTIONS)
    LT_CASE(libMfx, FF_LIBMFX_FUNCTIONS)
    default:
      break;
  }
  return rows;
}

#undef LT_ROW
#undef LT_MANDATORY
#undef LT_OPTIONAL
#undef LT_TYPED
#undef LT_CASE

// Stands in for a stale binding; never called. void() converts to every
// function pointer type without a cast warning.
void StalePointer() {}

// Each pointer gets StalePointer cast to its own type through decltype, so the assignment compiles
// for every signature in the list.
#define LT_SEED(name) ff::name = reinterpret_cast<decltype(ff::name)>(&StalePointer);
#define LT_SEED_TYPED(name, type) LT_SEED(name)

// All three kinds of SoundTouch entries are seeded, so a failed bind has to clear every one of
// them.
void SeedSoundTouchPointers() { FF_SOUNDTOUCH_FUNCTIONS(LT_SEED, LT_SEED_TYPED, LT_SEED_TYPED) }

#undef LT_SEED
#undef LT_SEED_TYPED

// Each pointer holds exactly what the loaded library exports under its name:
// mandatory ones are present, optional ones are bound whenever present.
void ExpectAllBound(int index) {
  // The rows are compared against the handle this loader holds, not against a fresh dlopen.
  void* handle = FFLoader().Status(index).Handle;
  ASSERT_NE(handle, nullptr) << TFFLoader::Library(index).Name;
  const auto rows = PointersOf(index);
  // An empty row list would let the loop below pass without checking anything.
  ASSERT_FALSE(rows.empty()) << TFFLoader::Library(index).Name;
  for (const auto& row : rows) {
    if (!row.Optional) {
      // Only mandatory pointers must be non-null; an optional pointer is null when the library
      // lacks the function.
      EXPECT_NE(row.Address, nullptr) << row.Name << " not bound";
    }
    // The check against dlsym on the same handle catches a pointer taken from another copy of the
    // library or left stale. It also requires a missing optional pointer to be null, since dlsym
    // then returns null.
    EXPECT_EQ(row.Address, dlsym(handle, row.Name)) << row.Name << " bound to something else";
  }
}

// After an unload, every pointer must be null, optional ones included.
void ExpectAllCleared(int index) {
  for (const auto& row : PointersOf(index))
    EXPECT_EQ(row.Address, nullptr) << row.Name << " still bound";
}

// The loaded flag, the handle, the Bound flag and the pointers are each checked, because any one
// of them could be left behind on its own.
void ExpectUnloaded(int index) {
  EXPECT_FALSE(FFLoader().IsLibLoaded(index)) << TFFLoader::Library(index).Name;
  EXPECT_EQ(FFLoader().Status(index).Handle, nullptr) << TFFLoader::Library(index).Name;
  EXPECT_FALSE(FFLoader().Status(index).Bound) << TFFLoader::Library(index).Name;
  ExpectAllCleared(index);
}

// ---------------------------------------------------------------------------
// Fixture: a loader with nothing loaded, no folder and no file names.

void ResetLoader() {
  // FFLoader is one loader for the whole process, so without this reset one test's libraries and
  // names would carry into the next when the binary runs whole.
  TFFLoader& loader = FFLoader();
  loader.UnloadLibs(AllLibs);
  loader.SetLibraryPath("");
  // An empty file name brings back the row's default soname, as
  // SetFileNameOverridesOneRowUntilCleared checks.
  for (int i = 0; i < LibraryCount; ++i) loader.SetFileName(i, "");
  // The log hook is switched on again before every test because one test switches it off.
  loader.HookLibraryLog = true;
}

class LoaderTest : public ::testing::Test {
protected:
  // The reset runs on both sides, so that no test starts from or leaves behind a loaded library.
  void SetUp() override { ResetLoader(); }
  void TearDown() override { ResetLoader(); }
};

// ---------------------------------------------------------------------------
// Every set loads from the system when the folder is empty.

struct TSystemSetCase {
  const char* Label;
  TLibrarySet Set;
  TLibrarySet NotLoaded;  // rows that must stay untouched
};

// Each case pairs a set with rows it must leave untouched. The SDL2, SoundTouch and libmfx rows
// show that loading one row pulls in no FFmpeg library.
const TSystemSetCase kSystemSets[] = {
    {"EncoderLibs", EncoderLibs, LibrarySetOf(libSDL2) | LibrarySetOf(libSoundTouch) | LibrarySetOf(libMfx)},
    {"DecoderLibs", DecoderLibs, LibrarySetOf(libAvdevice) | LibrarySetOf(libSDL2)},
    {"SDL2", LibrarySetOf(libSDL2), EncoderLibs},
    {"SoundTouch", LibrarySetOf(libSoundTouch), EncoderLibs | LibrarySetOf(libSDL2)},
    {"libmfx", LibrarySetOf(libMfx), EncoderLibs | LibrarySetOf(libSoundTouch)},
};

// Shown in test names instead of the raw bytes.
void PrintTo(const TSystemSetCase& c, std::ostream* out) { *out << c.Label; }

class LoaderSystemSetTest : public LoaderTest, public ::testing::WithParamInterface<TSystemSetCase> {};

TEST_P(LoaderSystemSetTest, LoadsFromSystemWhenFolderIsEmpty) {
  const TSystemSetCase& c = GetParam();
  // The folder exists but is empty, so every lookup has to fall back to the system.
  TTempDir folder;
  TFFLoader& loader = FFLoader();
  loader.SetLibraryPath(folder.Path());

  // On failure, LoadErrorText is printed to name the row and the reason.
  ASSERT_TRUE(loader.LoadLibs(c.Set)) << loader.LoadErrorText();
  EXPECT_TRUE(loader.LibsLoaded(c.Set));
  EXPECT_NO_THROW(loader.CheckLibsLoaded(c.Set));

  for (int i : Members(c.Set)) {
    SCOPED_TRACE(TFFLoader::Library(i).Name);
    EXPECT_TRUE(loader.IsLibLoaded(i));
    const std::string path = LoadedPath(loader.Status(i).Handle);
    // The linker's path ends in the row's file name and lies outside the folder, which shows the
    // system copy was used.
    EXPECT_TRUE(EndsWith(path, "/" + loader.LibFileName(i))) << path;
    EXPECT_FALSE(StartsWith(path, folder.Path())) << path;
    ExpectAllBound(i);
  }
  for (int i : Members(c.NotLoaded)) {
    SCOPED_TRACE(TFFLoader::Library(i).Name);
    ExpectUnloaded(i);
  }

  // Unloading the same set must clear every row of it again.
  loader.UnloadLibs(c.Set);
  EXPECT_FALSE(loader.LibsLoaded(c.Set));
  for (int i : Members(c.Set)) {
    SCOPED_TRACE(TFFLoader::Library(i).Name);
    ExpectUnloaded(i);
  }
}

// Test names come from Label, so a failure names the set.
INSTANTIATE_TEST_SUITE_P(Sets, LoaderSystemSetTest, ::testing::ValuesIn(kSystemSets),
                         [](const auto& info) { return std::string(info.param.Label); });

// The pointers below cover avutil, avcodec, avformat, avdevice and libc, so a bind gap in any of
// them stops the test.
TEST_F(LoaderTest, KeyFunctionsAreCallableAfterLoadingEncoderLibs) {
  ASSERT_TRUE(FFLoader().LoadLibs(EncoderLibs)) << FFLoader().LoadErrorText();
  ASSERT_NE(ff::av_log, nullptr);
  ASSERT_NE(ff::avcodec_open2, nullptr);
  ASSERT_NE(ff::avformat_open_input, nullptr);
  ASSERT_NE(ff::avdevice_register_all, nullptr);
  ASSERT_NE(ff::strcmp, nullptr);
  // The bound functions are the libraries' own: their versions are the ones
  // the headers describe.
  EXPECT_EQ(ff::avutil_version() >> 16, unsigned(LIBAVUTIL_VERSION_MAJOR));
  // The library versions pack the major number above bit 16, so shifting by 16 compares majors
  // with the headers the test was built against.
  EXPECT_EQ(ff::avcodec_version() >> 16, unsigned(LIBAVCODEC_VERSION_MAJOR));
  EXPECT_EQ(ff::avformat_version() >> 16, unsigned(LIBAVFORMAT_VERSION_MAJOR));
  EXPECT_EQ(ff::avdevice_version() >> 16, unsigned(LIBAVDEVICE_VERSION_MAJOR));
  // Looking up a codec runs through avcodec's own tables, not just its exports.
  EXPECT_NE(ff::avcodec_find_decoder(AV_CODEC_ID_PCM_S16LE), nullptr);
  EXPECT_EQ(ff::strcmp("a", "a"), 0);
}

// A missing optional function must not fail LoadLibs, and a present one must be bound.
TEST_F(LoaderTest, OptionalFunctionsAreBoundExactlyWhenTheLibraryExportsThem) {
  TFFLoader& loader = FFLoader();
  ASSERT_TRUE(loader.LoadLibs(DecoderLibs | LibrarySetOf(libSDL2))) << loader.LoadErrorText();
  // Whether the system's builds export them varies; a missing one must not
  // fail the load, a present one must be bound.
  EXPECT_EQ(reinterpret_cast<void*>(ff::ff_guess_image2_codec),
            dlsym(loader.Status(libAvformat).Handle, "ff_guess_image2_codec"));
  EXPECT_EQ(reinterpret_cast<void*>(ff::SDL_SetYUVConversionMode),
            dlsym(loader.Status(libSDL2).Handle, "SDL_SetYUVConversionMode"));
}

// The SoundTouch version reads 0 whenever the library is not loaded, and while it is loaded it
// matches the library's own call.
TEST_F(LoaderTest, SoundTouchVersionIsKnownWhileLoadedOnly) {
  TFFLoader& loader = FFLoader();
  EXPECT_EQ(loader.SoundTouchVersion(), 0u);
  ASSERT_TRUE(loader.LoadLib(libSoundTouch)) << loader.LoadErrorText();
  EXPECT_NE(loader.SoundTouchVersion(), 0u);
  EXPECT_EQ(loader.SoundTouchVersion(), ff::soundtouch_getVersionId());
  loader.UnloadLib(libSoundTouch);
  EXPECT_EQ(loader.SoundTouchVersion(), 0u);
}

// The SDL snapshot is filled from the library's calls when it binds, and reset to zeros and empty
// driver lists when it unbinds.
TEST_F(LoaderTest, SDLStateFollowsBindingAndUnbinding) {
  TFFLoader& loader = FFLoader();
  // A major number of 0 marks that no SDL is bound.
  EXPECT_EQ(SDLLoader().Get().Major, 0);
  ASSERT_TRUE(loader.LoadLib(libSDL2)) << loader.LoadErrorText();
  TSDLLoader::Snapshot bound = SDLLoader().Get();
  SDL_version version{};
  ff::SDL_GetVersion(&version);
  EXPECT_EQ(bound.Major, 2);
  EXPECT_EQ(bound.Major, version.major);
  EXPECT_EQ(bound.Minor, version.minor);
  EXPECT_EQ(bound.Patch, version.patch);
  EXPECT_EQ(int(bound.AudioDrivers.size()), ff::SDL_GetNumAudioDrivers());
  EXPECT_EQ(int(bound.VideoDrivers.size()), ff::SDL_GetNumVideoDrivers());
  EXPECT_FALSE(bound.VideoDrivers.empty());

  loader.UnloadLib(libSDL2);
  TSDLLoader::Snapshot unbound = SDLLoader().Get();
  EXPECT_EQ(unbound.Major, 0);
  EXPECT_EQ(unbound.Minor, 0);
  EXPECT_EQ(unbound.Patch, 0);
  EXPECT_TRUE(unbound.AudioDrivers.empty());
  EXPECT_TRUE(unbound.VideoDrivers.empty());
}

// avdevice's start-up call hands its device tables to avformat. Unloading
// avdevice while avformat stays must leave those lookups safe (the file stays
// mapped), and loading it again works.
TEST_F(LoaderTest, UnloadingAvdeviceLeavesFormatLookupsSafe) {
  // The decoder set leaves avdevice out, which is the starting point this test needs.
  TFFLoader& loader = FFLoader();
  ASSERT_TRUE(loader.LoadLibs(DecoderLibs)) << loader.LoadErrorText();
  // Before avdevice is loaded, avformat has no lavfi input format.
  EXPECT_EQ(ff::av_find_input_format("lavfi"), nullptr);

  ASSERT_TRUE(loader.LoadLib(libAvdevice)) << loader.LoadErrorText();
  const AVInputFormat* lavfi = ff::av_find_input_format("lavfi");
  ASSERT_NE(lavfi, nullptr);

  // avformat stays loaded while avdevice goes, and the table entry found above is looked up again
  // through avformat.
  loader.UnloadLib(libAvdevice);
  ASSERT_TRUE(loader.IsLibLoaded(libAvformat));
  EXPECT_EQ(loader.Status(libAvdevice).Handle, nullptr);
  EXPECT_EQ(ff::avdevice_register_all, nullptr);
  const AVInputFormat* again = ff::av_find_input_format("lavfi");
  ASSERT_NE(again, nullptr);
  // Reading the name dereferences the table entry; it must still point into mapped memory.
  EXPECT_STREQ(again->name, "lavfi");  // readable, not dangling
  int demuxers = 0;
  void* at = nullptr;
  while (ff::av_demuxer_iterate(&at) != nullptr) ++demuxers;
  EXPECT_GT(demuxers, 0);

  ASSERT_TRUE(loader.LoadLib(libAvdevice)) << loader.LoadErrorText();
  // Loading avdevice again gives back the very same entry as before.
  EXPECT_EQ(ff::av_find_input_format("lavfi"), lavfi);
}

// ---------------------------------------------------------------------------
// The folder's copies win over the system's.

TEST_F(LoaderTest, FolderCopiesOfFFmpegLibrariesAreLoadedInsteadOfTheSystems) {
  // If any FFmpeg library is already mapped, the dynamic linker would reuse that copy under the
  // same soname, and the folder could not be shown to win.
  const std::vector<std::string> before = MappedFiles();
  for (int i : kFFmpegRows)
    for (const std::string& file : before)
      if (fs::path(file).filename().string().rfind(FFLoader().LibFileName(i), 0) == 0)
        GTEST_SKIP() << file << " is already mapped: needs a fresh process (run under ctest)";

  TTempDir folder;
  for (int i : kFFmpegRows) {
    const std::string soname = FFLoader().LibFileName(i);
    const std::string source = SystemLibraryFile(soname);
    ASSERT_FALSE(source.empty()) << "no system copy of " << soname;
    // Each copy is stored under the soname itself, which is the name the loader looks for in the
    // folder.
    fs::copy_file(source, folder.File(soname));
  }
  FFLoader().SetLibraryPath(folder.Path());
  ASSERT_TRUE(FFLoader().LoadLibs(EncoderLibs)) << FFLoader().LoadErrorText();

  const std::vector<std::string> mapped = MappedFiles();
  for (int i : kFFmpegRows) {
    const std::string soname = FFLoader().LibFileName(i);
    SCOPED_TRACE(soname);
    // The folder path is canonical, so it matches the linker's path exactly.
    EXPECT_EQ(LoadedPath(FFLoader().Status(i).Handle), folder.File(soname));
    EXPECT_NE(std::find(mapped.begin(), mapped.end(), folder.File(soname)), mapped.end());
    // Nor may a system copy have been pulled in beside it as a dependency.
    for (const std::string& file : mapped)
      if (fs::path(file).filename().string().rfind(soname, 0) == 0) {
        EXPECT_EQ(file, folder.File(soname));
      }
  }
  // libc never comes from the folder.
  EXPECT_FALSE(StartsWith(LoadedPath(FFLoader().Status(libC).Handle), folder.Path()));
}

// ---------------------------------------------------------------------------
// Broken files: failures, their texts, and the roll-back.

struct TFolderCase {
  // The label names the instantiated test.
  const char* Label;
  // Prepares the folder (and the loader); returns the set to load.
  TLibrarySet (*Prepare)(const TTempDir& folder);
  bool TrailingSlash;  // library folder given with a trailing '/'
  bool Loads;
  // Expected start of LoadErrorText; "<dir>" stands for the folder.
  const char* ErrorPrefix;
};

// The case makers write the broken file into the folder and return the set to load.
TLibrarySet TextFileAsAvcodec(const TTempDir& folder) {
  WriteFile(folder.File("libavcodec.so.59"), "this is not a shared object\n");
  return EncoderLibs;
}

TLibrarySet EmptyFileAsAvcodec(const TTempDir& folder) {
  WriteFile(folder.File("libavcodec.so.59"), "");
  return EncoderLibs;
}

TLibrarySet TextFileAsAvdevice(const TTempDir& folder) {
  WriteFile(folder.File("libavdevice.so.59"), "garbage");
  return EncoderLibs;
}

TLibrarySet TextFileAsSDL2(const TTempDir& folder) {
  WriteFile(folder.File("libSDL2-2.0.so.0"), "garbage");
  return LibrarySetOf(libSDL2);
}

// The expected outcome is that a directory under the soname is not taken as the library and the
// system copy is loaded instead.
TLibrarySet DirectoryAsAvcodec(const TTempDir& folder) {
  fs::create_directory(folder.File("libavcodec.so.59"));
  return EncoderLibs;
}

// A garbage libc in the folder must not matter, because the libc row is a system row.
TLibrarySet TextFileAsLibc(const TTempDir& folder) {
  WriteFile(folder.File("libc.so.6"), "garbage");
  return EncoderLibs;
}

// An absolute file name is used as given, without the folder, so its missing folder makes the load
// fail.
TLibrarySet MissingExplicitFile(const TTempDir&) {
  FFLoader().SetFileName(libMfx, "/nonexistent/libnothere.so.1");
  return LibrarySetOf(libMfx);
}

// "<dir>" is replaced at run time because each TTempDir has a random name. The prefixes show that
// a trailing slash in the folder still gives a single slash in the text.
const TFolderCase kFolderCases[] = {
    {"TextFileAsAvcodecIsNoExecutable", TextFileAsAvcodec, false, false,
     "Load library <dir>/libavcodec.so.59 error(#8): "},
    {"TextFileAsAvcodecWithTrailingSlashInFolder", TextFileAsAvcodec, true, false,
     "Load library <dir>/libavcodec.so.59 error(#8): "},
    {"ZeroByteAvcodecIsNoExecutable", EmptyFileAsAvcodec, false, false,
     "Load library <dir>/libavcodec.so.59 error(#8): "},
    {"TextFileAsLastFFmpegRowRollsBackAllBefore", TextFileAsAvdevice, false, false,
     "Load library <dir>/libavdevice.so.59 error(#8): "},
    {"TextFileAsSDL2IsNoExecutable", TextFileAsSDL2, false, false,
     "Load library <dir>/libSDL2-2.0.so.0 error(#8): "},
    {"DirectoryNamedAvcodecIsNoLibraryFileSoSystemCopyLoads", DirectoryAsAvcodec, false, true, ""},
    {"TextFileAsLibcIsIgnoredBecauseLibcIsAlwaysSystem", TextFileAsLibc, false, true, ""},
    {"ExplicitFileNameInMissingFolderIsNotFound", MissingExplicitFile, false, false,
     "Load library /nonexistent/libnothere.so.1 error(#2): "},
};

void PrintTo(const TFolderCase& c, std::ostream* out) { *out << c.Label; }

class LoaderFolderTest : public LoaderTest, public ::testing::WithParamInterface<TFolderCase> {};

TEST_P(LoaderFolderTest, LoadsOrFailsWithText) {
  const TFolderCase& c = GetParam();
  TTempDir folder;
  TFFLoader& loader = FFLoader();
  // The trailing-slash case appends "/" to the folder, while the expected text keeps a single
  // slash.
  loader.SetLibraryPath(folder.Path() + (c.TrailingSlash ? "/" : ""));
  const TLibrarySet set = c.Prepare(folder);

  const bool loaded = loader.LoadLibs(set);
  ASSERT_EQ(loaded, c.Loads) << loader.LoadErrorText();
  if (c.Loads) {
    EXPECT_TRUE(loader.LibsLoaded(set));
    for (int i : Members(set)) {
      SCOPED_TRACE(TFFLoader::Library(i).Name);
      EXPECT_FALSE(StartsWith(LoadedPath(loader.Status(i).Handle), folder.Path()));
    }
    return;
  }

  // 5 is the length of "<dir>". Only its first occurrence is replaced.
  std::string prefix = c.ErrorPrefix;
  if (const size_t at = prefix.find("<dir>"); at != std::string::npos)
    prefix.replace(at, 5, folder.Path());
  const std::string text = loader.LoadErrorText();
  EXPECT_TRUE(StartsWith(text, prefix)) << text;
  // The text must go on past the prefix with the reason the library gave.
  EXPECT_GT(text.size(), prefix.size()) << "no reason after the number: " << text;

  // Nothing of the set may stay loaded, including the rows loaded before
  // the broken one.
  EXPECT_FALSE(loader.LibsLoaded(set));
  // This also covers rows the set loaded successfully before the broken one.
  for (int i : Members(set)) {
    SCOPED_TRACE(TFFLoader::Library(i).Name);
    ExpectUnloaded(i);
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, LoaderFolderTest, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// ---------------------------------------------------------------------------
// Loading what is loaded already.

int FakeLogGetLevel() { return -12345; }

// A second LoadLibs of an already loaded set must succeed, keep every handle and leave the bound
// pointers as they are.
TEST_F(LoaderTest, SecondLoadLibsKeepsHandlesAndDoesNotRebind) {
  TFFLoader& loader = FFLoader();
  ASSERT_TRUE(loader.LoadLibs(EncoderLibs)) << loader.LoadErrorText();
  std::map<int, void*> handles;
  for (int i : Members(EncoderLibs)) handles[i] = loader.Status(i).Handle;

  // A rebinding would overwrite this.
  const auto real = ff::av_log_get_level;
  // A marker stands in for one pointer: if the second load bound avutil again, it would overwrite
  // the marker with the library's address.
  ff::av_log_get_level = &FakeLogGetLevel;
  const bool again = loader.LoadLibs(EncoderLibs);
  const auto afterSecondLoad = ff::av_log_get_level;
  // The real pointer is put back before any assertion, so a failed check cannot leave the marker
  // for later tests.
  ff::av_log_get_level = real;

  EXPECT_TRUE(again) << loader.LoadErrorText();
  EXPECT_EQ(afterSecondLoad, &FakeLogGetLevel);
  for (int i : Members(EncoderLibs)) {
    SCOPED_TRACE(TFFLoader::Library(i).Name);
    EXPECT_EQ(loader.Status(i).Handle, handles[i]);
    EXPECT_TRUE(loader.IsLibLoaded(i));
  }
}

// Unloading rows that are not loaded does nothing, and a row unloaded twice can still be loaded
// again.
TEST_F(LoaderTest, UnloadingTwiceOrUnloadingWhatWasNeverLoadedIsHarmless) {
  TFFLoader& loader = FFLoader();
  EXPECT_NO_THROW(loader.UnloadLibs(AllLibs));
  ASSERT_TRUE(loader.LoadLib(libAvutil)) << loader.LoadErrorText();
  loader.UnloadLib(libAvutil);
  EXPECT_NO_THROW(loader.UnloadLib(libAvutil));
  ExpectUnloaded(libAvutil);
  // And it loads again afterwards.
  ASSERT_TRUE(loader.LoadLib(libAvutil)) << loader.LoadErrorText();
  ExpectAllBound(libAvutil);
}

// ---------------------------------------------------------------------------
// A library that opens but lacks the functions.

TEST_F(LoaderTest, MissingFunctionFailsTheBindAndClearsTheRow) {
  TFFLoader& loader = FFLoader();
  // A real shared object without any soundtouch_* function.
  const std::string other = SystemLibraryFile("libmfx.so.1");
  ASSERT_FALSE(other.empty());
  // libmfx's real file stands in as SoundTouch's file: it opens but exports no soundtouch_
  // function, so the bind has to fail.
  loader.SetFileName(libSoundTouch, other);
  // Stale pointers must not survive a failed bind.
  SeedSoundTouchPointers();

  // The bind fails on a missing function; the expected text starts with its name and gives the
  // file after '@'.
  EXPECT_FALSE(loader.LoadLib(libSoundTouch));
  const std::string text = loader.LoadErrorText();
  EXPECT_TRUE(StartsWith(text, "Load function soundtouch_")) << text;
  EXPECT_NE(text.find("@" + other + " error: "), std::string::npos) << text;
  ExpectUnloaded(libSoundTouch);
  // The failed bind leaves no version behind either.
  EXPECT_EQ(loader.SoundTouchVersion(), 0u);

  // The row recovers once it names the right file again.
  loader.SetFileName(libSoundTouch, "");
  // With the file name cleared, the row goes back to its default soname and loads.
  ASSERT_TRUE(loader.LoadLib(libSoundTouch)) << loader.LoadErrorText();
  ExpectAllBound(libSoundTouch);
}

// ---------------------------------------------------------------------------
// libmfx absent.

TEST_F(LoaderTest, AbsentLibmfxFailsAloneAndLeavesEncoderLibsLoaded) {
  // A row loaded on its own fails alone: the encoder set loaded before it stays loaded.
  TFFLoader& loader = FFLoader();
  ASSERT_TRUE(loader.LoadLibs(EncoderLibs)) << loader.LoadErrorText();
  loader.SetFileName(libMfx, "libnothere-mfx.so.1");

  EXPECT_FALSE(loader.LoadLib(libMfx));
  EXPECT_TRUE(StartsWith(loader.LoadErrorText(), "Load library libnothere-mfx.so.1 error(#2): "))
      << loader.LoadErrorText();
  ExpectUnloaded(libMfx);
  EXPECT_TRUE(loader.LibsLoaded(EncoderLibs));
  EXPECT_NO_THROW(loader.CheckLibsLoaded(EncoderLibs));
}

// LoadLibs is all or nothing. When libmfx fails in the same call, the encoder libraries loaded
// earlier in that call are unloaded as well.
TEST_F(LoaderTest, LoadLibsWithAbsentLibmfxUnloadsTheWholeSet) {
  TFFLoader& loader = FFLoader();
  loader.SetFileName(libMfx, "libnothere-mfx.so.1");
  EXPECT_FALSE(loader.LoadLibs(EncoderLibs | LibrarySetOf(libMfx)));
  EXPECT_TRUE(StartsWith(loader.LoadErrorText(), "Load library libnothere-mfx.so.1 error(#2): "))
      << loader.LoadErrorText();
  for (int i : Members(EncoderLibs | LibrarySetOf(libMfx))) {
    SCOPED_TRACE(TFFLoader::Library(i).Name);
    ExpectUnloaded(i);
  }
}

// ---------------------------------------------------------------------------
// Checking sets.

std::string CheckText(TLibrarySet set) {
  // EAssertionFailed is caught first and labelled, so a misuse is told apart from a plain missing
  // library. An empty result means the set is loaded.
  try {
    FFLoader().CheckLibsLoaded(set);
  } catch (const EAssertionFailed& e) {
    return std::string("assertion: ") + e.what();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

// The check names the first missing row in row order. With nothing loaded, EncoderLibs reports
// avutil. Once DecoderLibs is loaded, avdevice is the first gap for both EncoderLibs and AllLibs.
TEST_F(LoaderTest, CheckLibsLoadedNamesTheFirstMissingLibrary) {
  EXPECT_EQ(CheckText(EncoderLibs), "Library avutil not loaded.");
  EXPECT_EQ(CheckText(LibrarySetOf(libMfx)), "Library libmfx not loaded.");

  ASSERT_TRUE(FFLoader().LoadLibs(DecoderLibs)) << FFLoader().LoadErrorText();
  EXPECT_EQ(CheckText(DecoderLibs), "");
  EXPECT_EQ(CheckText(EncoderLibs), "Library avdevice not loaded.");
  EXPECT_EQ(CheckText(AllLibs), "Library avdevice not loaded.");
  EXPECT_EQ(CheckText(DecoderLibs | LibrarySetOf(libSDL2)), "Library SDL2 not loaded.");

  FFLoader().UnloadLib(libAvcodec);
  EXPECT_EQ(CheckText(DecoderLibs), "Library avcodec not loaded.");
}

class LoaderEmptySetTest : public LoaderTest, public ::testing::WithParamInterface<TLibrarySet> {};

// Loading, checking and unloading all reject a set with no bit, or with bits only beyond the last
// row.
TEST_P(LoaderEmptySetTest, IsAnAssertionFailure) {
  const TLibrarySet set = GetParam();
  EXPECT_THROW(FFLoader().LoadLibs(set), EAssertionFailed);
  EXPECT_THROW(FFLoader().LibsLoaded(set), EAssertionFailed);
  EXPECT_THROW(FFLoader().UnloadLibs(set), EAssertionFailed);
}

// No bit at all, or only bits beyond the last row.
INSTANTIATE_TEST_SUITE_P(Sets, LoaderEmptySetTest,
                         ::testing::Values(TLibrarySet(0), LibrarySetOf(LibraryCount),
                                           ~AllLibs));

// ---------------------------------------------------------------------------
// File names and the table.

struct TNameCase {
  int Index;
  const char* Name;
  const char* FileName;
  bool IsSystem;
};

const TNameCase kNames[] = {
    {libAvutil, "avutil", "libavutil.so.57", false},
    {libSwscale, "swscale", "libswscale.so.6", false},
    {libSwresample, "swresample", "libswresample.so.4", false},
    {libAvcodec, "avcodec", "libavcodec.so.59", false},
    {libAvformat, "avformat", "libavformat.so.59", false},
    {libAvfilter, "avfilter", "libavfilter.so.8", false},
    {libAvdevice, "avdevice", "libavdevice.so.59", false},
    {libC, "libc", "libc.so.6", true},
    {libSDL2, "SDL2", "libSDL2-2.0.so.0", false},
    {libSoundTouch, "SoundTouch", "libSoundTouchDll.so.1", false},
    {libMfx, "libmfx", "libmfx.so.1", false},
};

TEST_F(LoaderTest, LibraryTableNamesAndFileNames) {
  // The table must match LibraryCount, so a new row cannot go unchecked here.
  ASSERT_EQ(std::size(kNames), size_t(LibraryCount));
  for (const TNameCase& c : kNames) {
    SCOPED_TRACE(c.Name);
    const TLibraryItem& item = TFFLoader::Library(c.Index);
    EXPECT_EQ(item.Index, c.Index);
    EXPECT_STREQ(item.Name, c.Name);
    EXPECT_EQ(item.IsSystem, c.IsSystem);
    EXPECT_NE(item.BindProc, nullptr);
    EXPECT_NE(item.UnbindProc, nullptr);
    EXPECT_EQ(FFLoader().LibFileName(c.Index), c.FileName);
    EXPECT_EQ(FFLoader().Status(c.Index).Index, c.Index);
  }
}

// An override changes only its own row, and clearing it brings back the default soname.
TEST_F(LoaderTest, SetFileNameOverridesOneRowUntilCleared) {
  TFFLoader& loader = FFLoader();
  loader.SetFileName(libAvcodec, "/opt/ffmpeg/libavcodec-custom.so");
  EXPECT_EQ(loader.LibFileName(libAvcodec), "/opt/ffmpeg/libavcodec-custom.so");
  EXPECT_EQ(loader.Status(libAvcodec).FileName, "/opt/ffmpeg/libavcodec-custom.so");
  EXPECT_EQ(loader.LibFileName(libAvformat), "libavformat.so.59");
  loader.SetFileName(libAvcodec, "");
  EXPECT_EQ(loader.LibFileName(libAvcodec), "libavcodec.so.59");
}

TEST_F(LoaderTest, RowIndexOutOfRangeIsAnAssertionFailure) {
  TFFLoader& loader = FFLoader();
  // The bad indexes are below the range, the first index past the end, and far beyond the end.
  for (int bad : {-1, LibraryCount, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TFFLoader::Library(bad), EAssertionFailed);
    EXPECT_THROW(loader.Status(bad), EAssertionFailed);
    EXPECT_THROW(loader.SetFileName(bad, "x"), EAssertionFailed);
    EXPECT_THROW(loader.LibFileName(bad), EAssertionFailed);
    EXPECT_THROW(loader.LoadLib(bad), EAssertionFailed);
    EXPECT_THROW(loader.UnloadLib(bad), EAssertionFailed);
    EXPECT_THROW(loader.IsLibLoaded(bad), EAssertionFailed);
  }
}

// ---------------------------------------------------------------------------
// The libraries' log output reaches the logger.

// Shared with the log thread, which may still hold the handler briefly
// after the test body ends.
struct TReceivedLines {
  // Lock guards both Lines and Sender, which the log thread writes.
  std::mutex Lock;
  std::vector<std::pair<TLogLevel, std::string>> Lines;
  // Sender records the object that delivered the last line.
  TObject* Sender = nullptr;

  // A line matches by its end, because the logger may add a prefix in front of the library's text.
  bool Has(const std::string& suffix) {
    std::lock_guard<std::mutex> guard(Lock);
    for (const auto& line : Lines)
      if (EndsWith(line.second, suffix)) return true;
    return false;
  }
};

// The handler holds the shared_ptr by value, so the struct stays alive if the log thread calls it
// after the test has returned.
TLogEvent Collect(const std::shared_ptr<TReceivedLines>& received) {
  return [received](TObject* sender, int, TLogLevel level, const std::string& message) {
    std::lock_guard<std::mutex> guard(received->Lock);
    received->Lines.emplace_back(level, message);
    received->Sender = sender;
  };
}

// Bounded: a lost line fails the test instead of hanging it.
bool WaitForLine(TReceivedLines& received, const std::string& suffix) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // The wait first drains the log, then polls every 5 ms until the 5-second deadline.
  WaitLogDrained(5000);
  while (!received.Has(suffix)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST_F(LoaderTest, LibraryLogLinesReachTheLogger) {
  auto received = std::make_shared<TReceivedLines>();
  TFFLogger logger;
  logger.SetLogLevel(llInfo);
  logger.SetTriggerEventInMainThread(false);
  logger.SetOnLog(Collect(received));

  ASSERT_TRUE(FFLoader().LoadLibs(EncoderLibs)) << FFLoader().LoadErrorText();
  // A debug line below the logger's Info level must never reach the handler.
  ff::av_log(nullptr, AV_LOG_DEBUG, "below the level\n");
  ff::av_log(nullptr, AV_LOG_INFO, "hello %d\n", 42);
  ASSERT_TRUE(WaitForLine(*received, "hello 42"));

  std::lock_guard<std::mutex> guard(received->Lock);
  for (const auto& line : received->Lines) {
    EXPECT_EQ(line.second.find("below the level"), std::string::npos) << line.second;
    if (EndsWith(line.second, "hello 42")) {
      EXPECT_EQ(line.first, llInfo);
    }
  }
  // The lines arrive with the logger itself as sender.
  EXPECT_EQ(received->Sender, &logger);
}

TEST_F(LoaderTest, LogLevelSetBeforeLoadingAppliesToTheLibrary) {
  auto received = std::make_shared<TReceivedLines>();
  TFFLogger logger;
  logger.SetLogLevel(llDebug);
  logger.SetTriggerEventInMainThread(false);
  logger.SetOnLog(Collect(received));

  ASSERT_TRUE(FFLoader().LoadLib(libAvutil)) << FFLoader().LoadErrorText();
  // The logger's Debug level, set before the load, is passed on to the library's own level.
  EXPECT_EQ(ff::av_log_get_level(), AV_LOG_DEBUG);
  ff::av_log(nullptr, AV_LOG_DEBUG, "debug %s\n", "line");
  EXPECT_TRUE(WaitForLine(*received, "debug line"));
}

TEST_F(LoaderTest, WithoutHookTheLibraryLogStaysOutOfTheLogger) {
  auto received = std::make_shared<TReceivedLines>();
  TFFLogger logger;
  logger.SetLogLevel(llInfo);
  logger.SetTriggerEventInMainThread(false);
  logger.SetOnLog(Collect(received));

  FFLoader().HookLibraryLog = false;
  ASSERT_TRUE(FFLoader().LoadLib(libAvutil)) << FFLoader().LoadErrorText();
  // Quiet: the library's own default output would go to stderr.
  ff::av_log_set_level(AV_LOG_QUIET);
  // PANIC is the most severe level, so this line would pass any level filter; only the missing
  // hook can keep it out.
  ff::av_log(nullptr, AV_LOG_PANIC, "not for the logger\n");
  // Lines are queued in call order: once the marker is through, the library
  // line would have been as well.
  logger.Log(nullptr, llInfo, "marker");
  ASSERT_TRUE(WaitForLine(*received, "marker"));
  // The marker came through, so any library line would have arrived by now as well.
  EXPECT_FALSE(received->Has("not for the logger"));
}

}  // namespace
}  // namespace engine
