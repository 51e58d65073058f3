/*
 * Lists the names of a script library and deletes entries from it at once, after a confirmation.
 * InitWithLibDict must come before the window is shown: it fills the list and stores the library
 * and the protected name that the selection and delete handlers rely on. The dictionary is shared
 * with the caller, so a deletion is already made when the window closes, and "OK" has nothing left
 * to apply.
 */
#include "renamer/RenamerUI_ScriptLibWindow.h"

#include "core/Dictionary.h"
#include "core/ModMessage.h"
#include "messages/MC.h"

#include <QListWidget>
#include <QPushButton>

RenamerUI_ScriptLibWindow::RenamerUI_ScriptLibWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint) {
  setObjectName(QStringLiteral("RenamerUI_ScriptLibWindow"));
  setWindowTitle(QStringLiteral("リストを編集"));
  setFixedSize(402, 269);

  LBScripts = new QListWidget(this);
  LBScripts->setObjectName(QStringLiteral("LBScripts"));
  LBScripts->setGeometry(20, 13, 270, 236);
  LBScripts->setSelectionMode(QAbstractItemView::SingleSelection);
  LBScripts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  PushButton1 = new QPushButton(QStringLiteral("OK"), this);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(302, 229, 80, 20);
  PushButton1->setDefault(true);

  PBDel = new QPushButton(QStringLiteral("削除"), this);
  PBDel->setObjectName(QStringLiteral("PBDel"));
  PBDel->setGeometry(302, 197, 80, 20);
  // Keeps Enter on "OK" even when this button has the focus.
  PBDel->setAutoDefault(false);
  PBDel->setEnabled(false);

  setTabOrder(LBScripts, PushButton1);
  setTabOrder(PushButton1, PBDel);

  connect(LBScripts, &QListWidget::itemSelectionChanged, this, [this] { LBScripts_Change(); });
  connect(PBDel, &QPushButton::clicked, this, [this] { PBDel_Action(); });
  connect(PushButton1, &QPushButton::clicked, this, &QDialog::accept);
}

void RenamerUI_ScriptLibWindow::InitWithLibDict(const std::shared_ptr<Dictionary>& library, const QString& kept) {
  if (!library) {
    close();
    return;
  }
  LBScripts->clear();
  for (int64_t i = 0; i < library->Count(); ++i) LBScripts->addItem(library->Key(i).ToString());
  libDict_ = library;
  kept_ = kept;
}

void RenamerUI_ScriptLibWindow::LBScripts_Change() {
  const QList<QListWidgetItem*> selected = LBScripts->selectedItems();
  // An empty kept_ means no name is protected, so any selected row can then be deleted.
  PBDel->setEnabled(!selected.isEmpty() && (kept_.isEmpty() || selected.first()->text() != kept_));
}

void RenamerUI_ScriptLibWindow::PBDel_Action() {
  const QList<QListWidgetItem*> selected = LBScripts->selectedItems();
  if (selected.isEmpty() || !libDict_) return;
  const QString text = selected.first()->text();
  // Repeats the rule behind the button's enabled state, so the protected entry stays even if this
  // is reached another way.
  if (!kept_.isEmpty() && text == kept_) return;
  if (!ModMessage::Msg_ConfirmDestructive(MC::FillMsg(MC::Msg_Renamer_AskDeleteScript(), text),
                                          MC::Msg_Renamer_AskDeleteScriptDet(), MC::Delete(), MC::Cancel(),
                                          ModMessage::kWarningIcon))
    return;
  const Variant name(text);
  if (libDict_->HasKey(name)) libDict_->Remove(name);
  // takeItem only detaches the row and hands over its ownership, so the item must be deleted here.
  // The name was copied into text earlier and does not depend on it.
  delete LBScripts->takeItem(LBScripts->row(selected.first()));
}
