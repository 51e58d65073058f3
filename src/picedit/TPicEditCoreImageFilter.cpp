/*
 * Runs a filter of the filter engine over a picture as a background task and keeps the task's link
 * to an open editor sound. The settings step fills ParamFilter through the filter's dialog;
 * RunTask then picks a picture and a rectangle, renders that area on its own and puts it back into
 * a copy of the picture. Every access to the editor goes through TargetView, because the view may
 * close between these steps. Calling DropEditor between settings and run turns the live selection
 * into the stored ParamR, so the run no longer depends on a view.
 */
#include "picedit/TPicEditCoreImageFilter.h"

#include "core/ErrMng.h"
#include "core/MPicMng.h"
#include "core/MivoCallback.h"
#include "coreimage/RbCIFilterApplier.h"
#include "coreimage/dialogs/RbCoreImageSettingDialog.h"
#include "messages/MC.h"
#include "widgets/MivoImgEditor.h"

#include <QPainter>

using RbCoreImage::RbCIFilter;

namespace {

const QString kCoreImageSender = QStringLiteral("TPicEditCoreImageFilter");

// A new picture of width x height with the area of source at (x, y) drawn into it, its
// transparency kept.
QImage PartOf(const QImage& source, int64_t x, int64_t y, int64_t width, int64_t height) {
  QImage picture = MPicMng::NewMPicture(width, height, 32, 1, 1, /*transparent=*/true);
  QPainter painter(&picture);
  painter.drawImage(QPoint(0, 0), source, QRect(int(x), int(y), int(width), int(height)));
  return picture;
}

// A null picture gives (0, 0, 0, 0), which RunTask later reads as the whole of whatever picture it
// gets.
Coordinates::sRect WholeOf(const QImage& picture) { return {0, 0, picture.width(), picture.height()}; }

}  // namespace

const TaskParamTable<TPicEditCoreImageFilter>& TPicEditCoreImageFilter::Params() {
  static const TaskParamTable<TPicEditCoreImageFilter> table = [] {
    using Table = TaskParamTable<TPicEditCoreImageFilter>;
    using Self = TPicEditCoreImageFilter;
    Table rows(Table::Mark::Signed, QStringLiteral("TPicEditCoreImageFilter"));
    rows.Add(
        "ParamFilter", VarKind::Object,
        [](const Self& task) { return task.ParamFilter ? Variant(std::shared_ptr<Object>(task.ParamFilter)) : Variant(); },
        [](Self& task, const Variant& value) {
          // A value that is no object, or an object of another type, leaves the present filter
          // alone. SetFilter is used rather than an assignment so that the task's title follows
          // the filter.
          if (const auto filter = std::dynamic_pointer_cast<RbCIFilter>(value.IsObject() ? value.ToObject() : nullptr))
            task.SetFilter(filter);
        },
        Variant());
    // The member pointer is captured by value because the row's functions live on in the static
    // table; rows is used by reference only while the table is being built.
    auto side = [&rows](const char* key, int64_t Coordinates::sRect::*member) {
      rows.Add(
          key, VarKind::Int64, [member](const Self& task) { return Variant(task.ParamR.*member); },
          [member](Self& task, const Variant& value) { task.ParamR.*member = value.ToInt64(); }, Variant(int64_t(0)));
    };
    side("ParamR.x", &Coordinates::sRect::x);
    side("ParamR.y", &Coordinates::sRect::y);
    side("ParamR.w", &Coordinates::sRect::w);
    side("ParamR.h", &Coordinates::sRect::h);
    return rows;
  }();
  return table;
}

TPicEditCoreImageFilter::TPicEditCoreImageFilter(const QImage& picture, const std::shared_ptr<RbCIFilter>& filter,
                                                 const Coordinates::sRect& rect, MivoImgEditor* editor)
    : ParamP(picture), ParamR(rect) {
  SetFilter(filter);
  SetTargetView(editor);
}

TPicEditCoreImageFilter::TPicEditCoreImageFilter(const QImage& picture, const std::shared_ptr<RbCIFilter>& filter)
    : TPicEditCoreImageFilter(picture, filter, WholeOf(picture), nullptr) {}

// The empty rectangle matters only if the editor goes away before the run, since a live editor's
// selection takes precedence.
TPicEditCoreImageFilter::TPicEditCoreImageFilter(MivoImgEditor* editor, const std::shared_ptr<RbCIFilter>& filter)
    : TPicEditCoreImageFilter(QImage(), filter, Coordinates::sRect{}, editor) {}

TPicEditCoreImageFilter::TPicEditCoreImageFilter(const std::shared_ptr<RbCIFilter>& filter)
    : TPicEditCoreImageFilter(QImage(), filter) {}

TPicEditCoreImageFilter::TPicEditCoreImageFilter() : TPicEditCoreImageFilter(std::shared_ptr<RbCIFilter>()) {}

// A null filter clears ParamFilter but leaves the title as it was.
void TPicEditCoreImageFilter::SetFilter(const std::shared_ptr<RbCIFilter>& filter) {
  ParamFilter = filter;
  if (filter) SetTaskName(MC::Act_ApplyFilter() + QLatin1Char(':') + filter->DisplayName);
}

// The name here must match the one SettingRequested gives to MivoCallback::Create, or previews
// would not reach OnPreview.
const CallbackTarget::MethodTable& TPicEditCoreImageFilter::CallbackMethods() const {
  static const MethodTable table = {{QStringLiteral("OnPreview"), 0, [](CallbackTarget& t, const VariantArray&) {
                                       Self<TPicEditCoreImageFilter>(t).OnPreview();
                                       return Variant();
                                     }}};
  return table;
}

// For an editor that is a QObject, the guard turns null when the view is destroyed, and the stale
// raw pointer is then withheld. An editor that is no QObject cannot be watched, so its pointer is
// returned for as long as it is set.
MivoImgEditor* TPicEditCoreImageFilter::TargetView() const {
  return viewIsObject_ && !viewGuard_ ? nullptr : ParamTargetView;
}

void TPicEditCoreImageFilter::SetTargetView(MivoImgEditor* editor) {
  ParamTargetView = editor;
  auto* view = dynamic_cast<QObject*>(editor);
  viewIsObject_ = view != nullptr;
  viewGuard_ = view;
}

void TPicEditCoreImageFilter::OnPreview() {
  if (MivoImgEditor* editor = TargetView()) editor->OnPreviewUpdate(false);
}

// The selection has to be read before the editor is let go. If the view is already gone, ParamR
// keeps its earlier value.
void TPicEditCoreImageFilter::DropEditor() {
  if (MivoImgEditor* editor = TargetView()) ParamR = editor->GetSelectionRect();
  SetTargetView(nullptr);
  ParamP = QImage();
}

std::shared_ptr<Task> TPicEditCoreImageFilter::Copy() {
  std::shared_ptr<Task> copy = Task::Copy();
  // The archive rows hold no editor, so it is carried over here. The three fields are copied as
  // they are instead of through SetTargetView, whose dynamic_cast would touch a view that may
  // already be destroyed; a cleared guard stays cleared in the copy.
  if (auto same = std::dynamic_pointer_cast<TPicEditCoreImageFilter>(copy)) {
    same->ParamTargetView = ParamTargetView;
    same->viewGuard_ = viewGuard_;
    same->viewIsObject_ = viewIsObject_;
  }
  return copy;
}

// False means the settings were not confirmed, or that there is no filter or no dialog for it. An
// accepted answer is only tested for presence, because the dialog has already written its values
// into the shared ParamFilter.
bool TPicEditCoreImageFilter::SettingRequested(const QImage& picture) {
  if (!ParamFilter) return false;
  const std::unique_ptr<RbCoreImageSettingDialog> dialog = RbCoreImageSettingDialog::NewDialogForFilter(ParamFilter);
  if (!dialog) return false;
  MivoImgEditor* editor = TargetView();
  std::shared_ptr<RbCoreImage::RbCIFilterApplier> answer;
  if (editor) {
    // shared_from_this needs the task to be owned by a shared_ptr, so a task created on the stack
    // cannot open this dialog with an editor.
    const auto self = std::static_pointer_cast<TPicEditCoreImageFilter>(shared_from_this());
    answer = dialog->ShowModalWithFilter(ParamFilter, editor->GetPreviewSource(), editor->GetPreviewOut(),
                                         MivoCallback::Create(self, QStringLiteral("OnPreview")), false);
    // The dialog's run may have outlived the view.
    if ((editor = TargetView())) editor->OnPreviewEnd();
  } else {
    answer = dialog->ShowModalWithFilter(ParamFilter, picture, nullptr, nullptr, true);
  }
  dialog->close();
  return answer != nullptr;
}

QImage TPicEditCoreImageFilter::RunTask(const QImage& picture) {
  MivoImgEditor* editor = TargetView();
  QImage source = !ParamP.isNull() ? ParamP : picture;
  if (source.isNull() && editor) source = editor->GetImage();
  if (source.isNull()) {
    SetOutcome(TaskOutcome::NoInput());
    return QImage();
  }
  if (!ParamFilter) return QImage();
  Coordinates::sRect rect = editor ? editor->GetSelectionRect() : ParamR;
  const Coordinates::sRect whole = WholeOf(source);
  // On a 100 x 80 picture, (90, 70, 30, 30) is cut to (90, 70, 10, 10), while (200, 0, 10, 10) has
  // no overlap and gives the source back unfiltered. An empty selection such as (5, 5, 0, 0) takes
  // the other branch and selects everything.
  if (rect.w >= 1 && rect.h >= 1) {
    rect = Coordinates::sRectAnd(rect, whole);
    // Nothing of the picture to filter.
    if (rect.w < 1 || rect.h < 1) return source;
  } else {
    rect = whole;
  }

  // Compared after the cut, so a rectangle larger than the picture counts as the whole and skips
  // both the extraction and the pasting back.
  const bool part = rect != whole;
  const QImage work = part ? PartOf(source, rect.x, rect.y, rect.w, rect.h) : source;
  RbCoreImage::RbCIFilterApplier applier(work, ParamFilter);
  // The applier gets the address of the task's own flag, so a cancel set from another thread
  // reaches a render in progress.
  applier.SetCancelFlag(&cancel_);
  // Over an opaque picture the output is laid on the picture, which fills what the filter leaves
  // see-through (a blur's edges); a see-through picture takes the output alone, with the
  // transparency the filter gives it, rather than growing more opaque.
  QImage output;
  if (MPicMng::IsOpaque(work)) {
    output = applier.ExecuteFilterOver(work, true);
  } else {
    output = MPicMng::NewMPicture(work.width(), work.height(), 32, 1, 1, /*transparent=*/true);
    applier.ExecuteFilter(&output, true);
  }
  // A cancelled render may have left the output incomplete, so it is dropped before anything is
  // pasted.
  if (cancel_.load()) return QImage();
  if (!part) return output;
  // Pasting into a fresh copy keeps the source pixels untouched.
  QImage result = PartOf(source, 0, 0, whole.w, whole.h);
  QPainter painter(&result);
  // Source mode replaces the pixels together with their alpha. With the default blending, a
  // filtered pixel of alpha 128 would let the unfiltered one show through.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(int(rect.x), int(rect.y)), output);
  return result;
}

void TPicEditCoreImageFilter::TaskCanceled() { cancel_ = true; }

std::shared_ptr<Dictionary> TPicEditCoreImageFilter::ArchiveTask() { return Params().Write(*this); }

void TPicEditCoreImageFilter::InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) {
  if (!Params().Read(*this, dict))
    ErrMng::LogError(kCoreImageSender, QStringLiteral("InitTaskWithArchive: Invalid archive dict. fail to init."));
}
