#include "core/EncoderSink.h"

EncoderSink::EncoderSink(QIODevice& target) : target_(target) { open(QIODevice::WriteOnly); }

qint64 EncoderSink::writeData(const char* data, qint64 length) {
  // A short write says nothing of why; the write of the rest gives the system's reason.
  for (qint64 done = 0; !failed_ && done < length;) {
    const qint64 written = target_.write(data + done, length - done);
    if (written <= 0) {
      failed_ = true;
      failure_ = target_.errorString();
    } else {
      done += written;
    }
  }
  return length;
}
