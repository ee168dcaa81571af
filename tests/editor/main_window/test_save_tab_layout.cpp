// The Save tab as a user sees it: every button and box inside the page, none over another.
#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>

#include "platform/widgets/fold_panel.h"
#include "tests/editor/editing_form.h"

TEST_F(EditingTest, SaveTabControlsAreInsideThePageAndApart) {
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet10);
  form->suiPanel9->SetFolded(true);
  QApplication::processEvents();
  QWidget* page = form->suiTabSheet10;
  form->grab().save(testsupport::outputDir() + "/save_tab.png");

  QList<QWidget*> controls;
  for (QAbstractButton* b : page->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
    if (b->isVisibleTo(page)) controls << b;
  ASSERT_GE(controls.size(), 15);
  controls << form->suiPanel9;  // the folded instructions bar
  for (QWidget* c : controls) {
    EXPECT_TRUE(page->rect().contains(c->geometry()))
        << c->objectName().toStdString() << " lies outside the page";
    for (QWidget* other : controls) {
      if (other == c) continue;
      EXPECT_FALSE(c->geometry().intersects(other->geometry()))
          << c->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
    }
  }
}
