#pragma once
// The navigation strip of the folder window: the toolbar MToolbar (the places of the shared
// toolbar store between the strip's own controls) with the icon-size slider and its captions,
// Back and Forward, the two view buttons and the search field. Each handler changes the
// viewer's state and asks for a redraw; the strip's step of the status pass (MUpdateToolbar)
// then brings the controls in line. Without a viewer the handlers do nothing.
//
// Main thread only. The widgets are children of the content area (deleted with the window);
// this part is owned by the window and holds it by reference.
#include <QPointer>
#include <QString>

#include <memory>

class ControlAnchors;
class FolderViewerToolBar;
class IncrementalFileSearchIF;
class ItemStatusStack;
class MonoColorButton;
class OrvelFile;
class QLabel;
class QWidget;
class SmoothSlider;
class ViewerStatus;
class WinTabFolderView;

class FolderWindowStrip {
 public:
  explicit FolderWindowStrip(WinTabFolderView& window) : window_(window) {}

  // Makes the toolbar and its controls in content, anchored in anchors.
  void Create(QWidget* content, ControlAnchors& anchors);
  // Binds the controls' events to the handlers below.
  void AttachHandlers();

  // The members; each throws NilObjectException once its widget has gone.
  FolderViewerToolBar* MToolbar() const;
  QLabel* StaticText1() const;
  QLabel* StaticText21() const;
  QLabel* STSize1() const;
  QLabel* STSize() const;
  QWidget* TFSearch() const;
  SmoothSlider* MIconSize() const;
  QLabel* StaticText3() const;
  MonoColorButton* MBtnBack() const;
  MonoColorButton* MBtnPrev() const;
  MonoColorButton* MBtnModeM() const;
  MonoColorButton* MBtnModeS() const;

  // The strip step of the pass: lays the toolbar's places out again when the toolbar moved,
  // resized, showed or hid; the slider (disabled in single view, else showing the entry's
  // size), Back and Forward from the tab's history, the view buttons' checks and the search
  // field's folder.
  void MUpdateToolbar(const std::shared_ptr<ItemStatusStack>& stack, const std::shared_ptr<ViewerStatus>& current,
                      bool toolbarChanged);

  // In single view back to the grid (the history stays); else one entry older.
  void Back();
  // One entry newer, in both views; the entry brings its own view mode.
  void Forward();
  // To the grid when in single view, and to single view when in the grid. A toggle that is
  // not pressed asks for nothing.
  void ToGrid(bool pressed = true);
  void ToSingle(bool pressed = true);
  // In single view back to the grid only; else the enclosing folder of the folder shown, as a
  // new entry (or a new window, as Open decides). Nothing for a missing folder or at "/".
  void Up();
  // The slider's value becomes the entry's thumbnail size; the size label always follows it.
  void MIconSize_ValueChanged(int value);
  // The toolbar keeps its places clear of the strip's controls on both sides.
  void MToolbar_Open();
  // A highlighted result of the folder shown becomes the only selected item, its row scrolled
  // to the top as far as the folder allows. Other results ("history") are not followed.
  void TFSearch_SearchFocused(const std::shared_ptr<OrvelFile>& file, const QString& type);
  // A chosen folder opens in this viewer; any other item opens by its kind elsewhere.
  void TFSearch_SearchSelected(const std::shared_ptr<OrvelFile>& file, const QString& type);

 private:
  IncrementalFileSearchIF* SearchField() const;
  // ViewerOFI_SetViewType with type, then a status pass.
  void SetViewType(const QString& type);

  WinTabFolderView& window_;
  QPointer<FolderViewerToolBar> toolbar_;
  QPointer<QLabel> staticText1_;
  QPointer<QLabel> staticText21_;
  QPointer<QLabel> stSize1_;
  QPointer<QLabel> stSize_;
  QPointer<QWidget> tfSearch_;
  QPointer<SmoothSlider> iconSize_;
  QPointer<QLabel> staticText3_;
  QPointer<MonoColorButton> btnBack_;
  QPointer<MonoColorButton> btnPrev_;
  QPointer<MonoColorButton> btnModeM_;
  QPointer<MonoColorButton> btnModeS_;
};
