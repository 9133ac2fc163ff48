/*
 * Handles a texture image that goes with a mesh file, and the companion file some formats need to
 * name it. The companion's path is derived from the output's path in one place, so the checks, the
 * search for a free name and the writing all agree on it. The refusal and the numbered name need
 * only the image's path and can be asked before the image is read. takeImage must run before
 * withCompanion, which reads the image that takeImage puts into the options and otherwise hands
 * the sink back unchanged.
 */
#include "run/texture_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "formats/texture_image.h"
#include "system/file_error.h"
#include "system/paired_output.h"

namespace orbiform {

namespace {

// The companion file the format keeps beside its output to name an image; none.
const formats::ImageCompanion* companionOf(const std::optional<formats::Format>& format) {
  if (!format) {
    return nullptr;
  }
  const formats::ImageCompanion& companion = formats::rowOf(*format).imageCompanion;
  return companion.text != nullptr ? &companion : nullptr;
}

// The companion's name: the output's, with the companion's extension, beside it.
std::string companionPath(const std::string& outputPath, const formats::ImageCompanion& companion) {
  // Only the last extension is replaced: with a companion extension y, ball.one.x gives
  // ball.one.y, and a name without an extension gains one.
  return std::filesystem::path(outputPath)
      .replace_extension("." + std::string(companion.extension))
      .string();
}

}  // namespace

bool keepsCompanion(const std::optional<formats::Format>& format,
                    const formats::WriterOptions& options) {
  return companionOf(format) != nullptr && options.image;
}

std::optional<std::string> imageOutputRefusal(const std::string& imagePath,
                                              const std::optional<formats::Format>& format,
                                              const std::string& outputPath) {
  struct stat held {};
  const formats::ImageCompanion* companion = companionOf(format);
  // stat follows links, so a link to a regular file passes. An output that cannot be examined,
  // such as one not made yet, is not refused here either.
  if (imagePath.empty() || companion == nullptr || ::stat(outputPath.c_str(), &held) != 0 ||
      S_ISREG(held.st_mode)) {
    return std::nullopt;
  }
  const std::string shown(formats::rowOf(*format).shown);
  return "--image with " + shown + " writes a ." + std::string(companion->extension) +
         " file beside the " + shown + ", which " + outputPath + " (not a regular file) has not";
}

std::optional<std::string> numberedPairName(const std::optional<formats::Format>& format,
                                            const std::string& imagePath,
                                            const std::string& outputPath) {
  const formats::ImageCompanion* companion = companionOf(format);
  if (imagePath.empty() || companion == nullptr) {
    return std::nullopt;
  }
  const auto free = [](const std::string& name) {
    struct stat held {};
    // lstat sees a dangling link as a taken name, and a failure other than ENOENT also counts as
    // taken.
    return ::lstat(name.c_str(), &held) != 0 && errno == ENOENT;
  };
  unsigned number = 1;
  std::string name = OutputFile::numberedName(outputPath, number);
  // Both names must be free under the same number: if the first numbered output is free but its
  // companion exists, number 2 is tried for both.
  while (number <= OutputFile::lastNumber &&
         !(free(name) && free(companionPath(name, *companion)))) {
    name = OutputFile::numberedName(outputPath, ++number);
  }
  return name;
}

void takeImage(const std::string& imagePath, const std::optional<formats::Format>& format,
               const std::string& outputPath, OutputFile::Existing existing,
               formats::WriterOptions& options) {
  formats::TextureImage image = formats::readTextureImage(imagePath);
  if (outputPath != "-") {
    namespace fs = std::filesystem;
    // The image is named relative to the output's folder, so the two can be moved together. Run in
    // /work with output out/ball.x and image pics/map.png, the folder is /work/out and the name
    // ../pics/map.png. The paths are compared as text, without resolving links.
    const fs::path folder = fs::absolute(fs::path(outputPath)).parent_path().lexically_normal();
    const fs::path relative =
        fs::absolute(fs::path(imagePath)).lexically_normal().lexically_relative(folder);
    // An empty result means that no relative path exists between the two, and the absolute path is
    // used instead.
    image.name = relative.empty() ? fs::absolute(fs::path(imagePath)).string() : relative.string();
  }
  options.image = std::make_shared<const formats::TextureImage>(std::move(image));
  const formats::ImageCompanion* companion = companionOf(format);
  if (companion == nullptr) {
    return;
  }
  const std::string library = companionPath(outputPath, *companion);
  // The bare file name is enough, because the companion lies in the output's own folder.
  options.materialLibrary = std::filesystem::path(library).filename().string();
  struct stat held {};
  // Unlike the stat of the output above, lstat does not follow links, so a link in the companion's
  // place is refused as not a regular file.
  const bool present = ::lstat(library.c_str(), &held) == 0;
  if (present && !S_ISREG(held.st_mode)) {
    throw FileError("Cannot create " + library + ": it is not a regular file");
  }
  // Where no earlier file may be replaced, no earlier companion is either.
  if (present && existing != OutputFile::Existing::replace) {
    throw FileError("Cannot create " + library + ": File exists");
  }
  OutputFile::check(library);
}

std::unique_ptr<ByteSink> withCompanion(std::unique_ptr<ByteSink> file,
                                        const std::optional<formats::Format>& format,
                                        const formats::WriterOptions& options,
                                        const std::string& outputPath,
                                        OutputFile::Existing existing) {
  const formats::ImageCompanion* companion = companionOf(format);
  if (companion == nullptr || !options.image) {
    return file;
  }
  // Any mode but replace becomes keep: the companion's name is already fixed by the output's and
  // recorded in materialLibrary, so it cannot be chosen afresh here.
  return std::make_unique<PairedOutput>(
      std::move(file), companionPath(outputPath, *companion), companion->text(*options.image),
      existing == OutputFile::Existing::replace ? OutputFile::Existing::replace
                                                : OutputFile::Existing::keep);
}

}  // namespace orbiform
