// The label and print-job side of the comparison: a 20-element 100 x 150 mm label composed and
// turned into an EZ script, in two forms: the sample of four linear barcodes, and the heavy one
// with a stretched logo, an EAN-13, a Code 128 and a QR Code of 100 characters, against libzint
// encoding and painting those three symbols alone; composition at 100 to 10000 elements; and the
// copies job, 1000
// copies printed to a file through the thermal printer (FILE_REWRITE), against a plain write()
// loop of the same bytes into the same folder. Before the benchmarks run, the job's peak memory
// is measured in child processes, one copy against 1000, and the file it wrote is compared with
// the bytes the write loop writes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zint.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "BenchMain.h"
#include "Symbols.h"
#include "adapters/OutputSinks.h"
#include "core/Application.h"
#include "core/Codec.h"
#include "core/Files.h"
#include "core/label/BarcodePlacement.h"
#include "core/label/Image.h"
#include "core/label/LabelPicture.h"
#include "core/label/Symbols2D.h"
#include "core/label/Text.h"
#include "core/thermal/EZScript.h"
#include "core/thermal/ThermalPrinter.h"

namespace corvantile::bench {
namespace {

constexpr int32_t kLabelWidthMm = 100;
constexpr int32_t kLabelHeightMm = 150;
constexpr int32_t kCopies = 1000;

// --- The sample label -------------------------------------------------------------------------

struct Shape {
  enum Kind { kLine, kRectangle, kEllipse } kind;
  ShapeArgs args;
};
// A symbol of the zint comparison (Symbols.cpp) painted as there, its box at (left, top) and as
// large as that comparison's label: kDotsPerModule dots a module.
struct SymbolAt {
  std::string_view symbol;
  int32_t left = 0, top = 0;
};
using Element = std::variant<TextBlock, BarcodeArgs, Shape, ImagePlacement, SymbolAt>;

TextBlock Text(ShapeArgs box, std::u16string text, int32_t points, HAlign align = HAlign::Left,
               int32_t rotation = 0, bool wrap = false) {
  TextBlock block{box.left, box.top, box.right, box.bottom, std::move(text)};
  block.font = FontSpec{"Liberation Sans", PointsToDots(points)};
  block.hAlign = align;
  block.rotation = rotation;
  block.lineWrap = wrap;
  return block;
}

BarcodeArgs Barcode(ShapeArgs box, std::string_view symbol) {
  const SymbolCase& s = Symbol(symbol);
  return BarcodeArgs{box.left,
                     box.top,
                     box.right,
                     box.bottom,
                     0,
                     DrawBarcodeType(s),
                     FromCp1251(s.value),
                     1,
                     1,
                     u"Liberation Sans",
                     10,
                     u"",
                     204};
}

// Twenty elements of every kind a shipping label has; composition draws them in this order.
const std::vector<Element>& LabelElements() {
  static const std::vector<Element> elements{
      Shape{Shape::kRectangle, {1, 1, 99, 149, 4}},
      Text({3, 3, 97, 14}, u"Склад №42 — отгрузка", 16, HAlign::Centre),
      Shape{Shape::kLine, {2, 15, 98, 15, 2}},
      Text({3, 16, 97, 24}, u"Получатель: ООО «Северный ветер»", 10),
      Text({3, 25, 97, 44},
           u"г. Новосибирск, ул. Промышленная, д. 17, корп. 3, склад 5, ворота 12, "
           u"приёмка с 8:00 до 17:00",
           9, HAlign::Left, 0, true),
      Shape{Shape::kLine, {2, 45, 98, 45, 2}},
      Text({3, 46, 60, 53}, u"Партия 2026-000042", 9),
      Text({62, 46, 97, 53}, u"Вес: 12,5 кг", 9, HAlign::Right),
      Shape{Shape::kLine, {2, 54, 98, 54, 1}},
      Shape{Shape::kRectangle, {3, 56, 57, 83, 2}},
      Barcode({5, 58, 55, 82}, "EAN-13"),
      Shape{Shape::kEllipse, {62, 58, 82, 80, 3}},
      Text({62, 62, 82, 76}, u"ОТК", 14, HAlign::Centre),
      Shape{Shape::kLine, {86, 56, 86, 147, 1}},
      Text({88, 58, 98, 146}, u"ХРУПКОЕ", 14, HAlign::Centre, 90),
      Barcode({3, 86, 84, 106}, "Code128"),
      Shape{Shape::kRectangle, {2, 108, 85, 147, 1}},
      Barcode({4, 110, 83, 127}, "Code39"),
      Barcode({4, 129, 60, 146}, "ITF"),
      Shape{Shape::kLine, {62, 129, 84, 146, 1}},
  };
  return elements;
}

// The heavy label: eight lines of text, the logo stretched to a box of other proportions than
// its 64 x 48 pixels, lines, a rectangle, an ellipse, and three symbols at kDotsPerModule dots a
// module, those zint's side encodes and paints (HeavySymbols).
const std::vector<Element>& HeavyLabelElements() {
  static const std::vector<Element> elements{
      Shape{Shape::kRectangle, {1, 1, 99, 149, 3}},
      Text({3, 3, 97, 13}, u"Склад №42 — отгрузка", 16, HAlign::Centre),
      Shape{Shape::kLine, {2, 14, 98, 14, 2}},
      Text({3, 16, 97, 23}, u"Получатель: ООО «Северный ветер»", 10),
      Text({3, 24, 97, 31}, u"ул. Промышленная, д. 17, корп. 3, склад 5", 9),
      Text({3, 32, 97, 39}, u"630108 Новосибирск, приёмка с 8:00 до 17:00", 9),
      Shape{Shape::kLine, {2, 41, 98, 41, 1}},
      ImagePlacement{3, 43, 43, 56, 0},
      Text({46, 43, 97, 49}, u"Партия 2026-000042", 9),
      Text({46, 50, 97, 56}, u"Вес: 12,5 кг", 9, HAlign::Right),
      Shape{Shape::kLine, {2, 58, 98, 58, 1}},
      SymbolAt{"EAN-13", 4, 60},
      Shape{Shape::kEllipse, {60, 60, 96, 82, 2}},
      Text({62, 64, 94, 78}, u"ОТК", 14, HAlign::Centre),
      Shape{Shape::kLine, {2, 85, 98, 85, 1}},
      SymbolAt{"Code128", 4, 87},
      Shape{Shape::kLine, {2, 112, 98, 112, 1}},
      Text({4, 115, 56, 147}, u"ХРУПКОЕ", 14, HAlign::Centre),
      Shape{Shape::kLine, {58, 114, 58, 147, 1}},
      SymbolAt{"QR-100", 62, 115},
  };
  return elements;
}

// The symbols of the heavy label, in its order.
const std::vector<const SymbolCase*>& HeavySymbols() {
  static const std::vector<const SymbolCase*> symbols = [] {
    std::vector<const SymbolCase*> found;
    for (const Element& element : HeavyLabelElements())
      if (const SymbolAt* at = std::get_if<SymbolAt>(&element))
        found.push_back(&Symbol(at->symbol));
    return found;
  }();
  return symbols;
}

// A symbol's box, sized once: a label program lays its boxes out before it prints, and sizing a
// matrix symbol encodes it, which zint's side does not pay for again.
const LabelSize& BoxFor(const SymbolCase& symbol) {
  static std::map<const SymbolCase*, LabelSize> sizes;
  auto found = sizes.find(&symbol);
  if (found == sizes.end()) found = sizes.emplace(&symbol, LabelFor(symbol)).first;
  return found->second;
}

void Draw(Picture& picture, const Element& element) {
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, TextBlock>) {
          DrawTextBlock(picture, e);
        } else if constexpr (std::is_same_v<T, BarcodeArgs>) {
          DrawBarcodeOnLabel(picture, e);
        } else if constexpr (std::is_same_v<T, ImagePlacement>) {
          DrawImageFile(picture, CORVANTILE_LOGO_BMP, e);
        } else if constexpr (std::is_same_v<T, SymbolAt>) {
          const SymbolCase& symbol = Symbol(e.symbol);
          const LabelSize& size = BoxFor(symbol);
          PaintSymbol(picture, symbol, e.left, e.top, e.left + size.widthMm, e.top + size.heightMm);
        } else if (e.kind == Shape::kLine) {
          DrawLineShape(picture, e.args);
        } else if (e.kind == Shape::kRectangle) {
          DrawRectangleShape(picture, e.args);
        } else {
          DrawEllipseShape(picture, e.args);
        }
      },
      element);
}

// A 100 x 150 mm label of `count` elements, those given over and over.
Picture ComposeLabel(size_t count, const std::vector<Element>& elements = LabelElements()) {
  Picture picture;
  BeginLabelPicture(picture, kLabelWidthMm, kLabelHeightMm);
  for (size_t i = 0; i < count; ++i)
    Draw(picture, elements[i % elements.size()]);
  return picture;
}

Picture SampleLabel() {
  return ComposeLabel(LabelElements().size());
}

Picture HeavyLabel() {
  return ComposeLabel(HeavyLabelElements().size(), HeavyLabelElements());
}

// An EZ4 (the EZ2 takes labels up to 58 mm) with the label's size and default settings.
void SetUpPrinter(TThermalPrinter& printer) {
  printer.SetLabelSize(kLabelWidthMm, kLabelHeightMm);
  printer.SetPrinterTypeCode(2);
}

// --- Files of the copies job ------------------------------------------------------------------

// Where the script files go: BENCH_DIR, else a folder of our own under /tmp, removed at exit.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* given = std::getenv("BENCH_DIR");
    if (given != nullptr && *given != '\0') {
      path_ = given;
      return;
    }
    std::string pattern = "/tmp/corvantile-job-bench.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
    owned_ = true;
  }
  ~ScratchFolder() {
    for (const std::string& file : files_)
      unlink(file.c_str());
    if (owned_) rmdir(path_.c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // A file in the folder, removed with it.
  std::string File(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }

 private:
  std::string path_;
  bool owned_ = false;
  std::vector<std::string> files_;
};

ScratchFolder& Scratch() {
  static ScratchFolder folder;
  return folder;
}

// The file the measured jobs write, compared afterwards with the write loop's bytes.
const std::string& PeakFile() {
  static const std::string path = Scratch().File("peak.ez");
  return path;
}

// The job's bytes as the write loop writes them: the header, one block a copy, the trailer.
struct JobBytes {
  std::string header;
  std::string block;
  std::string trailer;  // empty: no paper is fed after the job
  size_t size() const { return header.size() + block.size() * kCopies + trailer.size(); }
};

JobBytes SplitJob(const Picture& picture) {
  TErrorInfo errors;
  SystemSinks sinks;
  TThermalPrinter printer(errors, sinks);
  SetUpPrinter(printer);
  const std::string none = BuildEZScript(picture, 0, printer.Options());
  const std::string one = BuildEZScript(picture, 1, printer.Options());
  if (one.compare(0, none.size(), none) != 0)
    throw std::logic_error("the EZ script of no copies is not the header of one copy");
  return {none, one.substr(none.size()), {}};
}

int WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// The plain loop: open, truncate, the header, every copy's block, the trailer, then (as the job's
// replacing write does) fsync before the close when `sync`.
int WriteJob(const std::string& path, const JobBytes& job, bool sync) {
  FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file.isOpen()) return errno;
  int error = WriteWhole(file.get(), job.header);
  for (int32_t i = 0; error == 0 && i < kCopies; ++i)
    error = WriteWhole(file.get(), job.block);
  if (error == 0) error = WriteWhole(file.get(), job.trailer);
  if (error == 0 && sync && fsync(file.get()) != 0) error = errno;
  if (error == 0) error = file.close();
  return error;
}

bool PrintCopies(TThermalPrinter& printer, const Picture& label, int32_t copies,
                 const std::string& path) {
  return printer.PrintLabel(label, copies, path, "FILE_REWRITE");
}

// --- Peak memory ------------------------------------------------------------------------------

// The largest resident size, in KiB, of a process that composes the label and prints `copies`
// of it to `path`; -1 when the job failed. The job runs in a child of a child, so that the
// middle process's RUSAGE_CHILDREN is the job's alone; both start from this process's memory.
long JobPeakKiB(int32_t copies, const std::string& path) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  FileDescriptor reader(ends[0]), writer(ends[1]);
  const pid_t middle = fork();
  if (middle < 0) return -1;
  if (middle == 0) {
    reader.close();
    long peak = -1;
    const pid_t job = fork();
    if (job == 0) {
      EnsureGuiApplication();
      TErrorInfo errors;
      SystemSinks sinks;
      TThermalPrinter printer(errors, sinks);
      SetUpPrinter(printer);
      _exit(PrintCopies(printer, SampleLabel(), copies, path) ? 0 : 1);
    }
    int status = 0;
    if (job > 0 && waitpid(job, &status, 0) == job && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0) {
      rusage usage{};
      if (getrusage(RUSAGE_CHILDREN, &usage) == 0) peak = usage.ru_maxrss;
    }
    _exit(write(writer.get(), &peak, sizeof peak) == sizeof peak ? 0 : 1);
  }
  writer.close();
  long peak = -1;
  if (read(reader.get(), &peak, sizeof peak) != sizeof peak) peak = -1;
  int status = 0;
  waitpid(middle, &status, 0);
  return peak;
}

std::string MiB(double kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", kib / 1024.0);
  return text;
}

// Runs before Qt starts in this process, so that the children fork a process with no threads.
void MeasureJobMemory() {
  const long one = JobPeakKiB(1, PeakFile());
  const long many = JobPeakKiB(kCopies, PeakFile());
  if (one < 0 || many < 0) {
    benchmark::AddCustomContext("ez peak", "the job failed in the child process");
    return;
  }
  benchmark::AddCustomContext("ez peak 1 copy MiB", MiB(static_cast<double>(one)));
  benchmark::AddCustomContext("ez peak 1000 copies MiB", MiB(static_cast<double>(many)));
  benchmark::AddCustomContext("ez peak over one copy MiB", MiB(static_cast<double>(many - one)));
}

// The job's file (left by MeasureJobMemory) against the write loop's bytes.
void CompareJobFile(const JobBytes& job) {
  std::ifstream in(PeakFile(), std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string expected = job.header;
  for (int32_t i = 0; i < kCopies; ++i)
    expected += job.block;
  expected += job.trailer;
  benchmark::AddCustomContext("ez job bytes", std::to_string(job.size()) + ", the job's file " +
                                                  (written == expected ? "is" : "is NOT") +
                                                  " the write loop's bytes");
}

// --- Benchmarks -------------------------------------------------------------------------------

// A label composed and made an EZ script, as a program printing it does each time.
void BM_Label20(benchmark::State& state, Picture (*compose)()) {
  TErrorInfo errors;
  SystemSinks sinks;
  TThermalPrinter printer(errors, sinks);
  SetUpPrinter(printer);
  for (auto _ : state) {
    std::string script = BuildEZScript(compose(), 1, printer.Options());
    benchmark::DoNotOptimize(script.data());
  }
}

// zint's side of the heavy label: its three symbols encoded and painted into zint's RGB buffer at
// kDotsPerModule pixels a module, one symbol structure each, reused as a batch of zint would.
void BM_Label20HeavyZint(benchmark::State& state) {
  std::vector<ZintSymbol> structures;
  for (const SymbolCase* symbol : HeavySymbols())
    structures.push_back(MakeZint(*symbol, ZintBuffer::Rgb));
  for (auto _ : state) {
    for (size_t i = 0; i < structures.size(); ++i) {
      if (!ZintPaint(*structures[i], *HeavySymbols()[i])) {
        state.SkipWithError(structures[i]->errtxt);
        return;
      }
      benchmark::DoNotOptimize(structures[i]->bitmap);
    }
  }
}

void BM_Compose(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(ComposeLabel(count).recordCount());
  state.SetComplexityN(state.range(0));
}

void BM_CopiesOurs(benchmark::State& state, const JobBytes* job) {
  const Picture label = SampleLabel();
  TErrorInfo errors;
  SystemSinks sinks;
  TThermalPrinter printer(errors, sinks);
  SetUpPrinter(printer);
  const std::string path = Scratch().File("ours.ez");
  for (auto _ : state) {
    if (!PrintCopies(printer, label, kCopies, path)) {
      state.SkipWithError(Cp1251ToUtf8(errors.Description).c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(job->size()) * state.iterations());
}

void BM_CopiesWrite(benchmark::State& state, const JobBytes* job, bool sync) {
  const std::string path = Scratch().File(sync ? "write-fsync.ez" : "write.ez");
  for (auto _ : state) {
    if (int error = WriteJob(path, *job, sync); error != 0) {
      state.SkipWithError(std::strerror(error));
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(job->size()) * state.iterations());
}

}  // namespace
}  // namespace corvantile::bench

int main(int argc, char** argv) {
  using namespace corvantile::bench;
  MeasureJobMemory();
  corvantile::EnsureGuiApplication();
  static const JobBytes job = SplitJob(SampleLabel());
  CompareJobFile(job);
  try {
    benchmark::AddCustomContext("label20/heavy records",
                                std::to_string(HeavyLabel().recordCount()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "job_bench: the heavy label: %s\n", e.what());
    return 1;
  }

  benchmark::RegisterBenchmark("label20/compose+ez", BM_Label20, SampleLabel)->UseRealTime();
  benchmark::RegisterBenchmark("label20/heavy/compose+ez", BM_Label20, HeavyLabel)->UseRealTime();
  benchmark::RegisterBenchmark("label20/heavy/zint", BM_Label20HeavyZint)->UseRealTime();
  benchmark::RegisterBenchmark("compose", BM_Compose)
      ->Arg(100)
      ->Arg(1000)
      ->Arg(10000)
      ->Complexity(benchmark::oN)
      ->UseRealTime();
  // Wall time: the job and the loop spend most of it waiting for the disk.
  benchmark::RegisterBenchmark("ezcopies/ours", BM_CopiesOurs, &job)->UseRealTime();
  benchmark::RegisterBenchmark("ezcopies/write+fsync", BM_CopiesWrite, &job, true)->UseRealTime();
  benchmark::RegisterBenchmark("ezcopies/write", BM_CopiesWrite, &job, false)->UseRealTime();
  return RunBenchmarks(argc, argv);
}
