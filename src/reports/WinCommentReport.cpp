/*
 * Lays out the comment dialog at fixed pixel places, using the label and text area helpers of the
 * exception dialog, and posts the comment on request. Both buttons lead to CloseWithSelected,
 * which gathers the application information and the typed text into one message, hands it over for
 * posting and closes the dialog.
 */
#include "reports/WinCommentReport.h"

#include "core/MPicMng.h"
#include "messages/MC.h"
#include "reports/OrvelSystemReport.h"
#include "reports/WinAppErrReport.h"
#include "widgets/AppResources.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

QImage WinCommentReport::IconPicture() {
  QImage picture = MPicMng::NewMPicture(64, 64, 32, 1, 1);
  // The grey goes in before the icon is drawn, so that it shows through wherever the icon is
  // transparent.
  picture.fill(QColor(238, 238, 238));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(0, 0, 64, 64), AppResources::PicIcon());
  return picture;
}

WinCommentReport::WinCommentReport(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(MC::SendCommentAndRequest());
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(532, 335);
  // The layout is in pixels: the controls' own text in the layout's system size.
  QFont dialogFont = font();
  dialogFont.setPixelSize(13);
  setFont(dialogFont);

  auto* icon = new QLabel(this);
  icon->setGeometry(31, 17, 64, 64);
  icon->setPixmap(QPixmap::fromImage(IconPicture()));

  ReportLabel(this, MC::Msg_CommentReport_Please(), QRect(103, 17, 413, 19), 13, false);
  // The message keys use CR as their line end.
  ReportLabel(this, MC::Msg_CommentReport_PleaseDet().replace(QChar(13), QChar(10)), QRect(103, 44, 409, 37), 11, true);
  ReportLabel(this, MC::CommentReportRequest_c(), QRect(31, 93, 178, 20), 11, false);

  efComment_ = ReportTextArea(this, QRect(31, 118, 470, 99));

  ReportLabel(this, MC::Msg_CommentReport_SendingInfo(), QRect(31, 236, 462, 43), 11, true);

  cancelButton_ = new QPushButton(MC::Cancel(), this);
  cancelButton_->setGeometry(324, 295, 96, 20);
  // Without this, Cancel would become the default button when it has the focus, and Enter would no
  // longer mean Send.
  cancelButton_->setAutoDefault(false);
  sendButton_ = new QPushButton(MC::Send(), this);
  sendButton_->setGeometry(432, 295, 80, 20);
  sendButton_->setDefault(true);

  setTabOrder(sendButton_, cancelButton_);
  setTabOrder(cancelButton_, efComment_);

  connect(sendButton_, &QPushButton::clicked, this, [this] { CloseWithSelected(true); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CloseWithSelected(false); });
}

// An empty comment is posted too, since the text is not checked. The post has only started when
// the dialog closes, with result 1 for Send and 0 for Cancel.
void WinCommentReport::CloseWithSelected(bool send) {
  if (send) {
    const QChar cr(13);
    OrvelSystemReport::SendCommentReport(QStringLiteral("*Report:") + cr + OrvelSystemReport::GetAppInfo() +
                                         QStringLiteral("*Comment:") + cr + OrvelSystemReport::CrText(efComment_) + cr);
  }
  done(send ? 1 : 0);
}
