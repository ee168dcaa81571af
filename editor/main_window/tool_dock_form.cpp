// The floating tool window of the work area.
#include "editor/main_window/tool_dock_form.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TVaskToolDockForm::TVaskToolDockForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("VaskToolDockForm"));
  setWindowTitle(QStringLiteral("Quorvex - Preview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void TVaskToolDockForm::SetClient(QWidget* client) {
  client_ = client;
  client->setParent(this);
  layout()->addWidget(client);
  client->show();
}

void TVaskToolDockForm::ReleaseClient() {
  if (client_) layout()->removeWidget(client_);
  client_ = nullptr;
}

void TVaskToolDockForm::closeEvent(QCloseEvent* event) {
  // Closing must never take the canvas with it: the panel goes home and the owner frees this
  // window once it is empty.
  if (client_) {
    event->ignore();
    emit CloseRequested();
    return;
  }
  event->accept();
}
