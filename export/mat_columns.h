// The time and amplitude columns of the mat file, written by HDF5 itself
// into the file matio made: a block at a time straight from the caller's
// buffers, so that no column is ever whole in memory and none is bound by
// the 2 GiB of the older MAT versions, and the bytes are not copied on the
// way (matio's appending goes through 4096-element chunks and HDF5's chunk
// cache, copying each byte twice).
#pragma once

#include <hdf5.h>

#include <cstdint>

namespace korvane {

// An HDF5 identifier closed by its kind's close function.
class H5Handle {
 public:
  H5Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  ~H5Handle() { Close(); }
  H5Handle(const H5Handle&) = delete;
  H5Handle& operator=(const H5Handle&) = delete;

  hid_t get() const { return id_; }
  bool valid() const { return id_ >= 0; }
  void Reset(hid_t id) {
    Close();
    id_ = id;
  }
  hid_t Release() {
    const hid_t id = id_;
    id_ = -1;
    return id;
  }
  // False when the close failed.
  bool Close() {
    const hid_t id = id_;
    id_ = -1;
    return id < 0 || close_(id) >= 0;
  }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

// A column of count values as MATLAB stores an N x 1 array in MAT 7.3: an
// HDF5 dataset of 1 x N (HDF5 names the dimensions the other way round) of
// the class in its MATLAB_class attribute. It is chunked so that it can end
// shorter should fewer samples come, and its chunks are written straight
// from the caller's buffer: no chunk cache, no fill values.
// Returns the dataset, or -1. Chunks hold samplesPerChunk values.
hid_t CreateMatColumn(hid_t file, const char* name, hid_t fileType, const char* matlabClass,
                      std::int64_t count, std::int64_t samplesPerChunk);

// Writes count values at data to the column's elements first .. first + count - 1.
bool WriteMatColumnPart(hid_t dataset, hid_t memoryType, std::int64_t first, std::int64_t count,
                        const void* data);

}  // namespace korvane
