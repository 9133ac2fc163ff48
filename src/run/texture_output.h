#pragma once

#include <memory>
#include <optional>
#include <string>

#include "formats/format_table.h"
#include "formats/mesh_writer.h"
#include "system/byte_sink.h"
#include "system/output_file.h"

namespace orbiform {

// Whether the output keeps a companion file beside it that names the image (its row's
// imageCompanion: a textured OBJ's .mtl), saved before it.
bool keepsCompanion(const std::optional<formats::Format>& format,
                    const formats::WriterOptions& options);

// A companion goes beside the output: into a FIFO or a device it has no place, and the
// request is not one to run. The reason, or none.
std::optional<std::string> imageOutputRefusal(const std::string& imagePath,
                                              const std::optional<formats::Format>& format,
                                              const std::string& outputPath);

// A numbered output that keeps a companion (a textured OBJ names its .mtl inside, so the number
// cannot move at the commit): the pair's names with the first number that neither holds now,
// the output's returned, each to be kept at the commit; none where it keeps no companion.
std::optional<std::string> numberedPairName(const std::optional<formats::Format>& format,
                                            const std::string& imagePath,
                                            const std::string& outputPath);

// The image read whole into the writer's options, named as a file beside the output names it
// (from the output's folder), with the companion named and judged as the output is. Throws
// FileError and formats::ImageRefusal, before anything is made.
void takeImage(const std::string& imagePath, const std::optional<formats::Format>& format,
               const std::string& outputPath, OutputFile::Existing existing,
               formats::WriterOptions& options);

// The output's sink with its companion where it keeps one (saved first): where no earlier file
// may be replaced, no earlier companion is either, up to the commit.
std::unique_ptr<ByteSink> withCompanion(
    std::unique_ptr<ByteSink> file, const std::optional<formats::Format>& format,
    const formats::WriterOptions& options, const std::string& outputPath,
    OutputFile::Existing existing = OutputFile::Existing::replace);

}  // namespace orbiform
