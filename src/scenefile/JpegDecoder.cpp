#include "JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace kinovaly::detail {

namespace {

// Real progressive files have about ten scans; a file with thousands would make libjpeg pass
// over the whole picture thousands of times.
constexpr int MaxScans = 1000;
// libjpeg's own buffers (the coefficients of a progressive picture) beyond the output rows.
constexpr long MaxLibraryMemory = 768L << 20;
constexpr int RowsPerRead = 16;

struct ErrorManager {
  jpeg_error_mgr Base; // first, so libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf Jump;
  char* Message;
  char* Warning;
  bool Warned;
};

// Everything libjpeg works on, owned by the caller of RunDecoder, so that no object local to
// the function that calls setjmp changes between the jump's setting and the jump.
struct Session {
  jpeg_decompress_struct Info;
  ErrorManager Errors;
  jpeg_progress_mgr Progress;
};

static_assert(sizeof(JpegDecodeJob::Message) >= JMSG_LENGTH_MAX &&
              sizeof(JpegDecodeJob::Warning) >= JMSG_LENGTH_MAX);

[[noreturn]] void JumpOut(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  std::longjmp(errors->Jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->Message);
  JumpOut(info);
}

// Stops at the first warning (libjpeg's own version prints it to standard error and goes on);
// trace messages are ignored.
void StopAtWarning(j_common_ptr info, int messageLevel) {
  if (messageLevel >= 0) {
    return;
  }
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  ++info->err->num_warnings;
  (*info->err->format_message)(info, errors->Warning);
  errors->Warned = true;
  JumpOut(info);
}

void LimitScans(j_common_ptr info) {
  auto* decompressor = reinterpret_cast<j_decompress_ptr>(info);
  if (decompressor->input_scan_number > MaxScans) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(errors->Message, JMSG_LENGTH_MAX, "JPEG file has more than %d scans", MaxScans);
    JumpOut(info);
  }
}

bool NextByte(j_decompress_ptr info, int& value) {
  jpeg_source_mgr& source = *info->src;
  if (source.bytes_in_buffer == 0 && !(*source.fill_input_buffer)(info)) {
    return false;
  }
  value = *source.next_input_byte++;
  --source.bytes_in_buffer;
  return true;
}

// A comment marker: a two-byte big-endian length that counts itself, then the text, skipped.
boolean SkipComment(j_decompress_ptr info) {
  int high = 0;
  int low = 0;
  if (!NextByte(info, high) || !NextByte(info, low)) {
    return FALSE;
  }
  const long length = (high << 8) | low;
  if (length > 2) {
    (*info->src->skip_input_data)(info, length - 2);
  }
  return TRUE;
}

const char* ColorSpaceName(J_COLOR_SPACE space) {
  switch (space) {
  case JCS_CMYK: return "CMYK";
  case JCS_YCCK: return "YCCK";
  case JCS_UNKNOWN: return "unknown";
  default: return "other";
  }
}

JpegDecodeResult RunDecoder(Session& session, JpegDecodeJob& job) {
  jpeg_decompress_struct& info = session.Info;
  info.err = jpeg_std_error(&session.Errors.Base);
  session.Errors.Base.error_exit = ErrorExit;
  session.Errors.Base.emit_message = StopAtWarning;
  session.Errors.Base.trace_level = 0;
  session.Errors.Message = job.Message;
  session.Errors.Warning = job.Warning;
  session.Errors.Warned = false;
  if (setjmp(session.Errors.Jump) != 0) {
    jpeg_destroy_decompress(&info);
    return session.Errors.Warned ? JpegDecodeResult::Warned : JpegDecodeResult::Failed;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = MaxLibraryMemory;
  session.Progress.progress_monitor = LimitScans;
  info.progress = &session.Progress;
  jpeg_set_marker_processor(&info, JPEG_COM, SkipComment);
  jpeg_mem_src(&info, job.Data, static_cast<unsigned long>(job.Size));
  jpeg_read_header(&info, TRUE);

  // libjpeg's defaults stay: full colour without quantisation, the accurate integer DCT,
  // fancy upsampling, scale 1/1. Colour comes out in blue-green-red order directly, the same
  // values in the order the rows are stored.
  bool gray = false;
  if (info.out_color_space == JCS_RGB) {
    info.out_color_space = JCS_EXT_BGR;
  } else if (info.out_color_space == JCS_GRAYSCALE) {
    gray = true;
  } else {
    std::snprintf(job.Message, JMSG_LENGTH_MAX,
                  "JPEG colour space %s is not supported: BMP output must be grayscale or RGB",
                  ColorSpaceName(info.out_color_space));
    jpeg_destroy_decompress(&info);
    return JpegDecodeResult::Failed;
  }
  jpeg_calc_output_dimensions(&info);
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  std::uint8_t* const firstRow = job.BeginPicture(job.Context, width, height, gray);
  if (firstRow == nullptr) {
    jpeg_destroy_decompress(&info);
    return JpegDecodeResult::Refused;
  }

  jpeg_start_decompress(&info);
  const std::int64_t rowBytes = JpegRowBytes(width, gray);
  JSAMPROW rows[RowsPerRead];
  while (info.output_scanline < info.output_height) {
    const int count = static_cast<int>(
        std::min<JDIMENSION>(RowsPerRead, info.output_height - info.output_scanline));
    for (int i = 0; i < count; ++i) {
      rows[i] = firstRow + (info.output_scanline + i) * rowBytes;
    }
    if (jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(count)) == 0) {
      std::snprintf(job.Message, JMSG_LENGTH_MAX, "JPEG decoder stopped at row %u of %d",
                    info.output_scanline, height);
      jpeg_destroy_decompress(&info);
      return JpegDecodeResult::Failed;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return JpegDecodeResult::Decoded;
}

} // namespace

JpegDecodeResult DecodeJpeg(JpegDecodeJob& job) noexcept {
  Session session{};
  return RunDecoder(session, job);
}

} // namespace kinovaly::detail
