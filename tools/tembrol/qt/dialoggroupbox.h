// A group box drawn as a Windows dialog draws one: an etched frame whose top line runs
// through the middle of the title, with the title over the line. Qt's own group box starts
// its frame below the title, half a line lower than the dialog layouts place their controls
// inside, so its line would run through them.
#pragma once

#include <QString>
#include <QWidget>

namespace tembrol {

class DialogGroupBox : public QWidget {
  public:
    // The title starts this many pixels right of the box's left edge.
    static constexpr int kTitleIndent = 7;

    DialogGroupBox(const QString& title, QWidget* parent);

    const QString& Title() const { return title_; }
    // The row of the frame's top line, in the box's pixels: the middle of the title.
    int FrameTop() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_;
};

}  // namespace tembrol
