// What assistive technology hears of the hex control: its name, the caret's
// offset and the byte under it as the value, announced when the caret moves.
#pragma once

#include <QAccessibleWidget>

namespace hex {

class HexWidget;

class HexAccessible : public QAccessibleWidget {
  public:
    explicit HexAccessible(HexWidget *widget);
    QString text(QAccessible::Text t) const override;

    // Registers the interface for every hex control (once).
    static void install();
    // Tells assistive technology that the caret moved.
    static void caretMoved(HexWidget *widget);

  private:
    HexWidget *hexWidget() const;
};

}  // namespace hex
