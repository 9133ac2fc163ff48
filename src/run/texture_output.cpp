#include "run/texture_output.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "formats/format_writers.h"
#include "formats/texture_image.h"
#include "system/file_error.h"
#include "system/paired_output.h"

namespace orbiform {

std::string materialLibraryPath(const std::string& objPath) {
  return std::filesystem::path(objPath).replace_extension(".mtl").string();
}

std::optional<std::string> imageOutputRefusal(const std::string& imagePath,
                                              const std::optional<formats::Format>& format,
                                              const std::string& outputPath) {
  struct stat held {};
  if (imagePath.empty() || format != formats::Format::obj ||
      ::stat(outputPath.c_str(), &held) != 0 || S_ISREG(held.st_mode)) {
    return std::nullopt;
  }
  return "--image with OBJ writes a .mtl file beside the OBJ, which " + outputPath +
         " (not a regular file) has not";
}

void takeImage(const std::string& imagePath, const std::optional<formats::Format>& format,
               const std::string& outputPath, OutputFile::Existing existing,
               formats::WriterOptions& options) {
  formats::TextureImage image = formats::readTextureImage(imagePath);
  if (outputPath != "-") {
    namespace fs = std::filesystem;
    const fs::path folder = fs::absolute(fs::path(outputPath)).parent_path().lexically_normal();
    const fs::path relative =
        fs::absolute(fs::path(imagePath)).lexically_normal().lexically_relative(folder);
    image.name = relative.empty() ? fs::absolute(fs::path(imagePath)).string() : relative.string();
  }
  options.image = std::make_shared<const formats::TextureImage>(std::move(image));
  if (format != formats::Format::obj) {
    return;
  }
  const std::string library = materialLibraryPath(outputPath);
  options.materialLibrary = std::filesystem::path(library).filename().string();
  struct stat held {};
  const bool present = ::lstat(library.c_str(), &held) == 0;
  if (present && !S_ISREG(held.st_mode)) {
    throw FileError("Cannot create " + library + ": it is not a regular file");
  }
  // Where no earlier file may be replaced, no earlier .mtl is either.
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
  if (format != formats::Format::obj || !options.image) {
    return file;
  }
  return std::make_unique<PairedOutput>(std::move(file), materialLibraryPath(outputPath),
                                        formats::materialLibraryText(*options.image),
                                        existing == OutputFile::Existing::replace
                                            ? OutputFile::Existing::replace
                                            : OutputFile::Existing::keep);
}

}  // namespace orbiform
