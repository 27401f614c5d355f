#pragma once

#include "data/models.h"
#include "ui/text.h"

#include <QString>

namespace korvane {

// The words that a receipt's kind puts on the receipt screens, worded once for the new receipt
// page, its result card and the detail page.

// "receipt" or "transfer", as it runs on in a sentence.
inline QString kindWord(ReceiptKind kind) {
    return kind == ReceiptKind::transfer ? QStringLiteral("transfer") : QStringLiteral("receipt");
}

// "Receipt (in)" or "Transfer (out)".
inline QString kindTitle(ReceiptKind kind) {
    return kind == ReceiptKind::transfer ? QStringLiteral("Transfer (out)")
                                         : QStringLiteral("Receipt (in)");
}

// "Receiving tank" or "Issuing tank".
inline QString tankLabel(ReceiptKind kind) {
    return kind == ReceiptKind::transfer ? QStringLiteral("Issuing tank")
                                         : QStringLiteral("Receiving tank");
}

// "Supplier" or "Receiver": who stands on the other side of the document.
inline QString partyLabel(ReceiptKind kind) {
    return kind == ReceiptKind::transfer ? QStringLiteral("Receiver") : QStringLiteral("Supplier");
}

// The title of the site's receipt reports, which heads the receipt pages.
inline QString receiptTitleOf(const Plant* plant) {
    if (plant && !plant->receiptTitle.empty())
        return qs(plant->receiptTitle);
    return qs(kDefaultReceiptTitle);
}

inline ReceiptKind otherKind(ReceiptKind kind) {
    return kind == ReceiptKind::transfer ? ReceiptKind::receipt : ReceiptKind::transfer;
}

} // namespace korvane
