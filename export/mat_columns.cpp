/*
 * Creates a 1 x N HDF5 dataset marked with a MATLAB class and fills it range by range. The
 * identifier the first function returns is what the second writes to, and the caller has to close
 * it. Both keep their temporary identifiers in H5Handle, so an early return closes whatever was
 * opened.
 */
#include "export/mat_columns.h"

#include <cstring>

namespace korvane {

hid_t CreateMatColumn(hid_t file, const char* name, hid_t fileType, const char* matlabClass,
                      std::int64_t count, std::int64_t samplesPerChunk) {
  const hsize_t dims[2] = {1, static_cast<hsize_t>(count)};
  const hsize_t maxDims[2] = {1, H5S_UNLIMITED};
  // A chunk is no longer than the column: with 65536 samples per chunk, 1000 values get a 1 x 1000
  // chunk and 100000 values get 1 x 65536. HDF5 refuses a chunk dimension of zero, so count must
  // be above 0.
  const hsize_t chunk[2] = {1, dims[1] < static_cast<hsize_t>(samplesPerChunk)
                                   ? dims[1]
                                   : static_cast<hsize_t>(samplesPerChunk)};
  const H5Handle space(H5Screate_simple(2, dims, maxDims), &H5Sclose);
  const H5Handle creation(H5Pcreate(H5P_DATASET_CREATE), &H5Pclose);
  const H5Handle access(H5Pcreate(H5P_DATASET_ACCESS), &H5Pclose);
  if (!space.valid() || !creation.valid() || !access.valid() ||
      H5Pset_chunk(creation.get(), 2, chunk) < 0 ||
      H5Pset_fill_time(creation.get(), H5D_FILL_TIME_NEVER) < 0 ||
      H5Pset_chunk_cache(access.get(), 0, 0, H5D_CHUNK_CACHE_W0_DEFAULT) < 0) {
    return -1;
  }
  H5Handle dataset(
      H5Dcreate2(file, name, fileType, space.get(), H5P_DEFAULT, creation.get(), access.get()),
      &H5Dclose);
  if (!dataset.valid()) return -1;
  const H5Handle text(H5Tcopy(H5T_C_S1), &H5Tclose);
  const H5Handle scalar(H5Screate(H5S_SCALAR), &H5Sclose);
  // The string is sized without its terminating zero, 6 bytes for "double".
  bool named =
      text.valid() && scalar.valid() && H5Tset_size(text.get(), std::strlen(matlabClass)) >= 0;
  if (named) {
    const H5Handle attribute(H5Acreate2(dataset.get(), "MATLAB_class", text.get(), scalar.get(),
                                        H5P_DEFAULT, H5P_DEFAULT),
                             &H5Aclose);
    named = attribute.valid() && H5Awrite(attribute.get(), text.get(), matlabClass) >= 0;
  }
  // Release keeps the handle's destructor from closing the dataset on return.
  return named ? dataset.Release() : -1;
}

bool WriteMatColumnPart(hid_t dataset, hid_t memoryType, std::int64_t first, std::int64_t count,
                        const void* data) {
  const H5Handle fileSpace(H5Dget_space(dataset), &H5Sclose);
  // Row 0, columns first onwards: first 65536 and count 34464 select elements 65536 to 99999.
  const hsize_t start[2] = {0, static_cast<hsize_t>(first)};
  const hsize_t size[2] = {1, static_cast<hsize_t>(count)};
  const H5Handle memorySpace(H5Screate_simple(2, size, nullptr), &H5Sclose);
  return fileSpace.valid() && memorySpace.valid() &&
         H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, start, nullptr, size, nullptr) >= 0 &&
         H5Dwrite(dataset, memoryType, memorySpace.get(), fileSpace.get(), H5P_DEFAULT, data) >= 0;
}

}  // namespace korvane
