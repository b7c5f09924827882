#pragma once

#include "core/NetworkLog/NetworkReceipt.h"

#include <QWidget>

namespace lumivane {

// The network receipt of one meeting under its note: the receipt's lines, in order, in a quiet ink,
// read by a screen reader as one element.
class NetworkReceiptView final : public QWidget {
    Q_OBJECT
public:
    explicit NetworkReceiptView(const NetworkReceipt& receipt, QWidget* parent = nullptr);

    // The 13-point regular face the receipt is set in.
    static QFont receiptFont();
};

} // namespace lumivane
