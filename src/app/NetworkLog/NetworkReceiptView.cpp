#include "app/NetworkLog/NetworkReceiptView.h"

#include "app/NetworkLog/NetworkLogStyle.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace lumivane {

QFont NetworkReceiptView::receiptFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    font.setWeight(QFont::Normal);
    return font;
}

NetworkReceiptView::NetworkReceiptView(const NetworkReceipt& receipt, QWidget* parent) : QWidget(parent) {
    setObjectName("note.networkReceipt");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    QStringList spoken;
    for (std::size_t index = 0; index < receipt.lines.size(); ++index) {
        const auto text = QString::fromStdString(receipt.lines[index]);
        auto* line = new QLabel(text, this);
        line->setObjectName(QStringLiteral("note.networkReceipt.%1").arg(index));
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setFont(receiptFont());
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, NetworkLogStyle::tertiaryInk(palette));
        line->setPalette(palette);
        // The whole receipt is one element for a screen reader, so its lines are not read one by one.
        line->setAccessibleName(QString());
        stack->addWidget(line);
        spoken << text;
    }
    setAccessibleName(spoken.join(QLatin1Char(' ')));
}

} // namespace lumivane
