#pragma once
// The device a picture encoder writes a file through. Qt's PNG writer loses its row buffer when
// a write fails half-way (libpng leaves the writer by a long jump): a full disk would leak at
// every failed write. Through this sink no write of the encoder fails: the first failure of the
// device below is kept, later bytes are dropped, and the caller reads the failure once the
// encoder has ended.
#include <QIODevice>
#include <QString>

class EncoderSink : public QIODevice {
 public:
  // target must be open for writing and outlive the sink.
  explicit EncoderSink(QIODevice& target);

  // Whether a write of the device below failed; its words for it.
  bool Failed() const { return failed_; }
  QString FailureText() const { return failure_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override;

 private:
  QIODevice& target_;
  bool failed_ = false;
  QString failure_;
};
