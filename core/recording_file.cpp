// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording_file.h"

#include <hdf5.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>

#include "core/acquisition_items.h"
#include "core/language.h"
#include "core/register_map.h"

namespace velmax {
namespace {

// About a MiB of samples per chunk: large writes, few index entries.
constexpr std::uint64_t kChunkBytes = 1u << 20;
// Room the disk must keep beyond the next chunk, for HDF5's own index and the close.
constexpr std::uint64_t kFreeMargin = 4u << 20;

// Stores captures in an HDF5 file, one row per capture, and reads them back. The settings are
// attributes of the root, the samples, sequence numbers and times are extendable datasets. The
// writer gathers rows in memory and WriteBuffered appends them a chunk at a time; the first
// failure is kept in reason_ and stops all further appends. The reader checks settings and shapes
// in Open, before anyone gets a reader, and then fetches single rows in Read. On both sides a
// Handles object owns the HDF5 ids and closes the datasets before the file.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/a.h5" the cut would leave an empty string, so the root is returned by name; "/data/a.h5"
  // gives "/data".
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A scalar attribute of `type` holding `value`.
template <typename T>
void SetScalarAttribute(hid_t object, const char* name, hid_t type, const T& value) {
  const hid_t space = H5Screate(H5S_SCALAR);
  const hid_t attribute = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
  // HDF5 reads raw bytes from the address, so `type` has to be the native type that matches T.
  H5Awrite(attribute, type, &value);
  H5Aclose(attribute);
  H5Sclose(space);
}

void SetAttribute(hid_t object, const char* name, double value) {
  SetScalarAttribute(object, name, H5T_NATIVE_DOUBLE, value);
}

void SetAttribute(hid_t object, const char* name, long long value) {
  SetScalarAttribute(object, name, H5T_NATIVE_LLONG, value);
}

void SetAttribute(hid_t object, const char* name, const std::string& value) {
  const hid_t type = H5Tcopy(H5T_C_S1);
  // HDF5 refuses a string type of size zero, so an empty text is stored as one zero byte, which
  // GetText trims away again.
  H5Tset_size(type, std::max<std::size_t>(value.size(), 1));
  H5Tset_cset(type, H5T_CSET_UTF8);
  const hid_t space = H5Screate(H5S_SCALAR);
  const hid_t attribute = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
  std::string padded = value;
  if (padded.empty()) padded.push_back('\0');
  H5Awrite(attribute, type, padded.data());
  H5Aclose(attribute);
  H5Sclose(space);
  H5Tclose(type);
}

// A missing attribute leaves *value alone; GetInteger and the probe factors in Open rely on this
// for their defaults. HDF5 converts on reading, so integer attributes can be read as doubles as
// well.
bool GetAttribute(hid_t object, const char* name, double* value) {
  if (H5Aexists(object, name) <= 0) return false;
  const hid_t attribute = H5Aopen(object, name, H5P_DEFAULT);
  const bool ok = H5Aread(attribute, H5T_NATIVE_DOUBLE, value) >= 0;
  H5Aclose(attribute);
  return ok;
}

long long GetInteger(hid_t object, const char* name, long long otherwise) {
  // The detour through double is exact for integers up to 2^53.
  double value = static_cast<double>(otherwise);
  GetAttribute(object, name, &value);
  return static_cast<long long>(value);
}

std::string GetText(hid_t object, const char* name) {
  if (H5Aexists(object, name) <= 0) return {};
  const hid_t attribute = H5Aopen(object, name, H5P_DEFAULT);
  const hid_t type = H5Aget_type(attribute);
  std::string text;
  // A variable-length string would be read as a pointer, not as characters, so it yields an empty
  // text.
  if (H5Tget_class(type) == H5T_STRING && !H5Tis_variable_str(type)) {
    text.resize(H5Tget_size(type));
    // Reading in a copy of the stored type leaves the bytes as they are. SetAttribute stores a
    // text without a terminator; the zero that strlen needs then comes from the std::string
    // itself.
    const hid_t memory = H5Tcopy(type);
    H5Aread(attribute, memory, text.data());
    H5Tclose(memory);
    text.resize(std::strlen(text.c_str()));
  }
  H5Tclose(type);
  H5Aclose(attribute);
  return text;
}

// An extendable dataset of `columns` values per row (1: a plain column).
hid_t CreateRows(hid_t file, const char* name, hid_t type, hsize_t columns, hsize_t chunk_rows) {
  // The rank follows the column count, so a recording of depth 1 has channels of rank 1.
  // AppendRows uses the same rule, and ShapeOf accepts both ranks.
  const int rank = columns > 1 ? 2 : 1;
  const hsize_t dims[2] = {0, columns};
  const hsize_t maximum[2] = {H5S_UNLIMITED, columns};
  const hsize_t chunk[2] = {chunk_rows, columns};
  const hid_t space = H5Screate_simple(rank, dims, maximum);
  const hid_t properties = H5Pcreate(H5P_DATASET_CREATE);
  // HDF5 lets a dataset grow only if its layout is chunked.
  H5Pset_chunk(properties, rank, chunk);
  const hid_t dataset = H5Dcreate2(file, name, type, space, H5P_DEFAULT, properties, H5P_DEFAULT);
  H5Pclose(properties);
  H5Sclose(space);
  return dataset;
}

// `first` is the number of rows already stored. With 130 stored and 130 to add, the extent becomes
// 260 and the selection starts at row 130, so earlier rows are not touched.
bool AppendRows(hid_t dataset, hid_t type, hsize_t first, hsize_t rows, hsize_t columns,
                const void* data) {
  const int rank = columns > 1 ? 2 : 1;
  const hsize_t size[2] = {first + rows, columns};
  // The extent grows before the data is written, so a failed write can leave a dataset with more
  // rows than it has data for.
  if (H5Dset_extent(dataset, size) < 0) return false;
  // Fetched after the resize: a dataspace taken earlier would still have the old extent, and the
  // selection would lie outside it.
  const hid_t file_space = H5Dget_space(dataset);
  const hsize_t start[2] = {first, 0};
  const hsize_t count[2] = {rows, columns};
  H5Sselect_hyperslab(file_space, H5S_SELECT_SET, start, nullptr, count, nullptr);
  const hid_t memory_space = H5Screate_simple(rank, count, nullptr);
  const bool ok = H5Dwrite(dataset, type, memory_space, file_space, H5P_DEFAULT, data) >= 0;
  H5Sclose(memory_space);
  H5Sclose(file_space);
  return ok;
}

}  // namespace

struct RecordingWriter::Handles {
  // -1 marks an id that was never opened, so a half-built object can be destroyed at any point of
  // Create.
  hid_t file = -1;
  hid_t ch1 = -1, ch2 = -1, sequence = -1, time = -1;
  ~Handles() {
    for (hid_t dataset : {ch1, ch2, sequence, time}) {
      if (dataset >= 0) H5Dclose(dataset);
    }
    if (file >= 0) H5Fclose(file);
  }
};

// Returns null on failure, with the message in *error if that is given. An existing file at the
// path is emptied.
std::unique_ptr<RecordingWriter> RecordingWriter::Create(const std::string& path,
                                                         const RecordingSettings& settings,
                                                         std::uint64_t max_bytes,
                                                         std::string* error) {
  // Errors come back as results; HDF5's own printing to stderr would only confuse the user.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  std::unique_ptr<RecordingWriter> writer(new RecordingWriter);
  writer->path_ = path;
  writer->folder_ = FolderOf(path);
  writer->settings_ = settings;
  writer->max_bytes_ = max_bytes;
  const std::uint64_t channels = (settings.ch1 ? 1 : 0) + (settings.ch2 ? 1 : 0);
  const std::uint64_t depth = std::max<std::uint32_t>(settings.depth, 1);
  // Two channels of 1000 samples make 2 * 1000 * 4 + 8 + 8 = 8016 bytes per capture, and 1048576 /
  // 8016 gives 130 rows per chunk. The clamp keeps at least one row when a single capture is
  // larger than a chunk, and at most 1024 when captures are tiny.
  writer->row_bytes_ = channels * depth * sizeof(float) + sizeof(std::uint64_t) + sizeof(double);
  writer->chunk_rows_ = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(kChunkBytes / writer->row_bytes_, 1, 1024));

  auto handles = std::make_unique<Handles>();
  const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
  // Files of the 1.10 format carry the mark in the superblock that OpenReadOnly has to pass over
  // after an unclean end.
  H5Pset_libver_bounds(access, H5F_LIBVER_V110, H5F_LIBVER_LATEST);
  handles->file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access);
  H5Pclose(access);
  if (handles->file < 0) {
    if (error) *error = TrFormat("无法创建录制文件 %1", {path});
    return nullptr;
  }
  const hid_t root = handles->file;
  // The names of these attributes and of the datasets below are the ones RecordingReader::Open
  // looks up; change both sides together.
  SetAttribute(root, "sample_rate_hz", settings.sample_rate_hz);
  SetAttribute(root, "rate_index", static_cast<long long>(settings.rate_index));
  SetAttribute(root, "depth", static_cast<long long>(settings.depth));
  SetAttribute(root, "ch1_range_index", static_cast<long long>(settings.ch1_range_index));
  SetAttribute(root, "ch2_range_index", static_cast<long long>(settings.ch2_range_index));
  SetAttribute(root, "measuring_mode", static_cast<long long>(settings.measuring_mode));
  SetAttribute(root, "current_range_index", static_cast<long long>(settings.current_range_index));
  SetAttribute(root, "ch1_probe", settings.ch1_probe);
  SetAttribute(root, "ch2_probe", settings.ch2_probe);
  SetAttribute(root, "ch1_unit", settings.ch1_unit);
  SetAttribute(root, "started", settings.started);
  const hsize_t rows = writer->chunk_rows_;
  if (settings.ch1) handles->ch1 = CreateRows(root, "ch1", H5T_NATIVE_FLOAT, depth, rows);
  if (settings.ch2) handles->ch2 = CreateRows(root, "ch2", H5T_NATIVE_FLOAT, depth, rows);
  handles->sequence = CreateRows(root, "sequence", H5T_NATIVE_UINT64, 1, 1024);
  handles->time = CreateRows(root, "time_s", H5T_NATIVE_DOUBLE, 1, 1024);
  // The flush hands the settings and the empty datasets to the system before the first capture
  // arrives.
  if ((settings.ch1 && handles->ch1 < 0) || (settings.ch2 && handles->ch2 < 0) ||
      handles->sequence < 0 || handles->time < 0 || H5Fflush(root, H5F_SCOPE_LOCAL) < 0) {
    if (error) *error = TrFormat("无法创建录制文件 %1", {path});
    return nullptr;
  }
  // The writer gets the handles only once everything exists. Until then h5_ is null, and the Close
  // run by the destructor on an early return writes nothing.
  writer->h5_ = std::move(handles);
  // Room for a full chunk up front; clear() keeps the capacity, so later appends do not
  // reallocate.
  writer->ch1_rows_.reserve(settings.ch1 ? rows * depth : 0);
  writer->ch2_rows_.reserve(settings.ch2 ? rows * depth : 0);
  return writer;
}

RecordingWriter::~RecordingWriter() { Close(); }

// Keeps the first reason and returns false, so callers can return its result directly.
bool RecordingWriter::Fail(std::string reason) {
  if (reason_.empty()) reason_ = std::move(reason);
  return false;
}

bool RecordingWriter::Append(std::uint64_t sequence, double time_s, const float* ch1,
                             const float* ch2) {
  if (closed_ || !reason_.empty()) return false;
  // Buffered rows count too, since accepted_ includes them. With 8016 bytes per row and a limit of
  // 1000000, 124 rows (993984 bytes) are accepted and the 125th (1002000) is refused.
  if (max_bytes_ > 0 && (accepted_ + 1) * row_bytes_ > max_bytes_) {
    // Must come before Fail: once a reason is set, Close no longer writes the buffer. If this
    // write fails, its own reason stands.
    WriteBuffered();
    return Fail(Tr("已达到文件大小上限"));
  }
  const std::size_t depth = settings_.depth;
  if (settings_.ch1) ch1_rows_.insert(ch1_rows_.end(), ch1, ch1 + depth);
  if (settings_.ch2) ch2_rows_.insert(ch2_rows_.end(), ch2, ch2 + depth);
  sequences_.push_back(sequence);
  times_.push_back(time_s);
  ++accepted_;
  // Before the chunk is full, true means only that the row is held in memory; a write error shows
  // up with the row that completes the chunk.
  if (sequences_.size() >= chunk_rows_) return WriteBuffered();
  return true;
}

bool RecordingWriter::WriteBuffered() {
  const hsize_t rows = sequences_.size();
  if (rows == 0 || !h5_) return reason_.empty();
  struct stat folder {};
  // On POSIX systems an open file can still be written after its folder was deleted, so without
  // this check rows would go into a file that nobody can reach.
  if (::stat(folder_.c_str(), &folder) != 0) return Fail(Tr("录制文件的文件夹已不存在"));
  struct statvfs disk {};
  if (::statvfs(folder_.c_str(), &disk) == 0) {
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. If statvfs itself
    // fails, the check is skipped and the write decides.
    const std::uint64_t free_bytes = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    // 130 rows of 8016 bytes need 1042080 + 4194304 = 5236384 bytes free.
    if (free_bytes < rows * row_bytes_ + kFreeMargin) return Fail(Tr("磁盘已满"));
  }
  // The process's file size limit (ulimit -f) as a disk that ends there: a write past it
  // fails halfway (EFBIG), and HDF5 cannot close a file whose chunk it could not write.
  if (rlimit limit{}; ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    hsize_t size = 0;
    // A file size that cannot be read counts as over the limit.
    if (H5Fget_filesize(h5_->file, &size) < 0 ||
        size + rows * row_bytes_ + kFreeMargin > static_cast<std::uint64_t>(limit.rlim_cur)) {
      return Fail(Tr("已达到系统的文件大小限制"));
    }
  }
  const hsize_t depth = settings_.depth;
  // The chain stops at the first failure, so the sequence column does not grow when an earlier
  // column failed.
  const bool ok =
      (!settings_.ch1 ||
       AppendRows(h5_->ch1, H5T_NATIVE_FLOAT, written_, rows, depth, ch1_rows_.data())) &&
      (!settings_.ch2 ||
       AppendRows(h5_->ch2, H5T_NATIVE_FLOAT, written_, rows, depth, ch2_rows_.data())) &&
      AppendRows(h5_->time, H5T_NATIVE_DOUBLE, written_, rows, 1, times_.data()) &&
      // The sequence column last: a reader counts the captures whose every part is in.
      AppendRows(h5_->sequence, H5T_NATIVE_UINT64, written_, rows, 1, sequences_.data()) &&
      H5Fflush(h5_->file, H5F_SCOPE_LOCAL) >= 0;
  if (!ok) return Fail(Tr("写入录制文件失败"));
  // Counters advance and buffers empty only after all columns and the flush succeeded, so written_
  // remains the start row of the next append.
  written_ += rows;
  bytes_ += rows * row_bytes_;
  ch1_rows_.clear();
  ch2_rows_.clear();
  sequences_.clear();
  times_.clear();
  return true;
}

// Can be called again: later calls, the destructor's included, just repeat the result. Buffered
// rows are written only if nothing has failed before.
bool RecordingWriter::Close() {
  if (closed_) return reason_.empty();
  if (reason_.empty()) WriteBuffered();
  closed_ = true;
  const bool closed = h5_ != nullptr;
  h5_.reset();
  (void)closed;
  return reason_.empty();
}

// Holds no ids for the sequence and time columns, because Open reads those into memory whole and
// closes them.
struct RecordingReader::Handles {
  hid_t file = -1;
  hid_t ch1 = -1, ch2 = -1;
  ~Handles() {
    if (ch1 >= 0) H5Dclose(ch1);
    if (ch2 >= 0) H5Dclose(ch2);
    if (file >= 0) H5Fclose(file);
  }
};

// Defined here because the unique_ptr to Handles needs the complete type to delete it.
RecordingReader::~RecordingReader() = default;

namespace {

// Opens the file read-only. A recording whose writer never closed it (the program was
// killed, the machine lost power) still carries the "open for writing" mark that HDF5 puts
// into the superblock, and HDF5 refuses such a file unless told to pass over the mark; the
// file itself is not changed by that, since it is opened read-only.
hid_t OpenReadOnly(const std::string& path) {
  const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  if (file >= 0) return file;
  const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
  hbool_t pass_over_mark = 1;
  hid_t opened = -1;
  // The property is looked up by name first, so an HDF5 library that lacks it gives -1, the same
  // as a file that cannot be opened.
  if (H5Pexist(access, "clear_status_flags") > 0 &&
      H5Pset(access, "clear_status_flags", &pass_over_mark) >= 0) {
    opened = H5Fopen(path.c_str(), H5F_ACC_RDONLY, access);
  }
  H5Pclose(access);
  return opened;
}

// The rows and columns of a dataset of rank 1 or 2; false for another rank.
bool ShapeOf(hid_t dataset, hsize_t* rows, hsize_t* columns) {
  const hid_t space = H5Dget_space(dataset);
  hsize_t dims[2] = {0, 1};
  const int rank = H5Sget_simple_extent_ndims(space);
  // The rank is tested first because HDF5 writes one entry per dimension and dims has room for
  // two.
  const bool ok = (rank == 1 || rank == 2) && H5Sget_simple_extent_dims(space, dims, nullptr) >= 0;
  H5Sclose(space);
  *rows = dims[0];
  *columns = rank == 2 ? dims[1] : 1;
  return ok;
}

bool IsFloatData(hid_t dataset) {
  const hid_t type = H5Dget_type(dataset);
  // Matches floating point of any width; HDF5 converts to float in Read.
  const bool ok = H5Tget_class(type) == H5T_FLOAT;
  H5Tclose(type);
  return ok;
}

bool InTable(int index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

// Each failure returns null. The reader owns the file and channel ids, so an early return closes
// them; the sequence and time ids are plain locals and need close_index on every way out after
// they are opened.
std::unique_ptr<RecordingReader> RecordingReader::Open(const std::string& path,
                                                       std::string* error) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  auto fail = [&](std::string reason) {
    if (error) *error = std::move(reason);
    return nullptr;
  };
  // Zero means another format and a negative result an error, such as a path that does not exist;
  // both get the same message.
  if (H5Fis_hdf5(path.c_str()) <= 0) return fail(Tr("不是 HDF5 文件"));
  std::unique_ptr<RecordingReader> reader(new RecordingReader);
  reader->h5_ = std::make_unique<Handles>();
  Handles& h5 = *reader->h5_;
  h5.file = OpenReadOnly(path);
  if (h5.file < 0) return fail(Tr("HDF5 文件已损坏，无法读取"));
  auto missing = [&](const char* name) { return fail(TrFormat("不是录制文件：缺少 %1", {name})); };
  RecordingSettings& s = reader->settings_;
  if (!GetAttribute(h5.file, "sample_rate_hz", &s.sample_rate_hz)) return missing("sample_rate_hz");
  double depth = 0;
  if (!GetAttribute(h5.file, "depth", &depth)) return missing("depth");
  // Indexes into the window's tables: a value outside them would pick no item.
  s.rate_index = static_cast<int>(GetInteger(h5.file, "rate_index", -1));
  s.ch1_range_index = static_cast<int>(GetInteger(h5.file, "ch1_range_index", 0));
  s.ch2_range_index = static_cast<int>(GetInteger(h5.file, "ch2_range_index", 0));
  s.measuring_mode = static_cast<int>(GetInteger(h5.file, "measuring_mode", 0));
  s.current_range_index = static_cast<int>(GetInteger(h5.file, "current_range_index", 0));
  // Checked while still a double, since casting an out-of-range value to an integer is undefined.
  // The negation refuses NaN as well.
  if (!(depth >= 1 && depth <= reg::kMaxCaptureSamples)) {
    return fail(TrFormat("录制文件的设置无效：%1", {"depth"}));
  }
  s.depth = static_cast<std::uint32_t>(depth);
  const struct {
    const char* name;
    int value;
    std::size_t size;
  } indexes[] = {{"rate_index", s.rate_index, items::kRateItems.size()},
                 {"ch1_range_index", s.ch1_range_index, items::kRangeItems.size()},
                 {"ch2_range_index", s.ch2_range_index, items::kRangeItems.size()},
                 {"measuring_mode", s.measuring_mode, items::kModeItems.size()},
                 {"current_range_index", s.current_range_index, items::kCurrentRangeItems.size()}};
  // A missing rate_index was read as -1 and is refused here, while the other indexes fall back to
  // 0.
  for (const auto& index : indexes) {
    if (!InTable(index.value, index.size)) {
      return fail(TrFormat("录制文件的设置无效：%1", {index.name}));
    }
  }
  GetAttribute(h5.file, "ch1_probe", &s.ch1_probe);
  GetAttribute(h5.file, "ch2_probe", &s.ch2_probe);
  // Refuses zero, negative and NaN factors; an absent attribute keeps the default from
  // RecordingSettings.
  if (!(s.ch1_probe > 0) || !(s.ch2_probe > 0)) {
    return fail(TrFormat("录制文件的设置无效：%1", {"probe"}));
  }
  s.ch1_unit = GetText(h5.file, "ch1_unit");
  s.started = GetText(h5.file, "started");
  // Which channels were recorded is told by the datasets that exist, not by an attribute.
  s.ch1 = H5Lexists(h5.file, "ch1", H5P_DEFAULT) > 0;
  s.ch2 = H5Lexists(h5.file, "ch2", H5P_DEFAULT) > 0;
  if (!s.ch1 && !s.ch2) return missing("ch1, ch2");
  for (const char* name : {"sequence", "time_s"}) {
    if (H5Lexists(h5.file, name, H5P_DEFAULT) <= 0) return missing(name);
  }
  if (s.ch1) h5.ch1 = H5Dopen2(h5.file, "ch1", H5P_DEFAULT);
  if (s.ch2) h5.ch2 = H5Dopen2(h5.file, "ch2", H5P_DEFAULT);
  const hid_t sequence = H5Dopen2(h5.file, "sequence", H5P_DEFAULT);
  const hid_t time = H5Dopen2(h5.file, "time_s", H5P_DEFAULT);
  auto close_index = [&] {
    if (sequence >= 0) H5Dclose(sequence);
    if (time >= 0) H5Dclose(time);
  };
  if (sequence < 0 || time < 0 || (s.ch1 && h5.ch1 < 0) || (s.ch2 && h5.ch2 < 0)) {
    close_index();
    return fail(Tr("HDF5 文件已损坏，无法读取"));
  }
  // A capture counts once every dataset holds its row; each channel has a row of `depth`.
  hsize_t sequence_rows = 0, time_rows = 0, columns = 0;
  bool shaped = ShapeOf(sequence, &sequence_rows, &columns) && columns == 1 &&
                ShapeOf(time, &time_rows, &columns) && columns == 1;
  hsize_t count = std::min(sequence_rows, time_rows);
  for (const auto& [present, dataset] : {std::pair{s.ch1, h5.ch1}, std::pair{s.ch2, h5.ch2}}) {
    if (!present) continue;
    hsize_t rows = 0;
    shaped =
        shaped && ShapeOf(dataset, &rows, &columns) && columns == s.depth && IsFloatData(dataset);
    // If the writer stopped midway with ch1 and time_s at 260 rows and sequence at 130, the count
    // is 130.
    count = std::min(count, rows);
  }
  if (!shaped) {
    close_index();
    return fail(Tr("录制文件已损坏：数据集的形状与采样深度不符"));
  }
  reader->count_ = count;
  // Sized to the whole column because H5S_ALL reads all of it, so the vectors may hold more
  // entries than count_.
  reader->sequences_.resize(sequence_rows);
  reader->times_.resize(time_rows);
  const bool read =
      (reader->sequences_.empty() || H5Dread(sequence, H5T_NATIVE_UINT64, H5S_ALL, H5S_ALL,
                                             H5P_DEFAULT, reader->sequences_.data()) >= 0) &&
      (reader->times_.empty() ||
       H5Dread(time, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, reader->times_.data()) >= 0);
  close_index();
  if (!read) return fail(Tr("HDF5 文件已损坏，无法读取"));
  return reader;
}

// Pass null for a channel that is not wanted; one that was not recorded comes back empty. An index
// at or past count_ returns false and leaves both vectors alone.
bool RecordingReader::Read(std::uint64_t index, std::vector<float>* ch1,
                           std::vector<float>* ch2) const {
  if (index >= count_) return false;
  const hsize_t depth = settings_.depth;
  auto row = [&](hid_t dataset, std::vector<float>* out) {
    out->assign(depth, 0.0f);
    const hid_t file_space = H5Dget_space(dataset);
    const hsize_t start[2] = {index, 0};
    const hsize_t count[2] = {1, depth};
    H5Sselect_hyperslab(file_space, H5S_SELECT_SET, start, nullptr, count, nullptr);
    // Also fits a dataset of rank 1 (depth 1): HDF5 then uses just the first entry of start and
    // count, and 1 x 1 is still one value.
    const hid_t memory_space = H5Screate_simple(2, count, nullptr);
    const bool ok =
        H5Dread(dataset, H5T_NATIVE_FLOAT, memory_space, file_space, H5P_DEFAULT, out->data()) >= 0;
    H5Sclose(memory_space);
    H5Sclose(file_space);
    return ok;
  };
  // Each row is read before its result is combined with ok, so a failure on CH1 does not keep CH2
  // from being read.
  bool ok = true;
  if (ch1) {
    if (settings_.ch1)
      ok = row(h5_->ch1, ch1) && ok;
    else
      ch1->clear();
  }
  if (ch2) {
    if (settings_.ch2)
      ok = row(h5_->ch2, ch2) && ok;
    else
      ch2->clear();
  }
  return ok;
}

}  // namespace velmax
