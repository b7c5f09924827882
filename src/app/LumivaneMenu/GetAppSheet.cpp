#include "app/LumivaneMenu/GetAppSheet.h"

#include "app/Model/AppText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumivane {

namespace {

QPushButton* addDoneRow(QDialog* dialog, QVBoxLayout* layout) {
    layout->addSpacing(24);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* done = new QPushButton(QString::fromStdString(appText("Done")), dialog);
    done->setObjectName("done");
    done->setDefault(true);
    done->setAutoDefault(true);
    done->setMinimumHeight(40);
    QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(done);
    layout->addLayout(row);
    return done;
}

QLabel* addTitle(QDialog* dialog, QVBoxLayout* layout, const QString& text) {
    auto* title = new QLabel(text, dialog);
    title->setObjectName("title");
    QFont font("serif");
    font.setStyleHint(QFont::Serif);
    font.setPointSize(22);
    title->setFont(font);
    title->setAccessibleName(text);
    layout->addWidget(title);
    return title;
}

QLabel* addLine(QDialog* dialog, QVBoxLayout* layout, const QString& text) {
    layout->addSpacing(6);
    auto* line = new QLabel(text, dialog);
    line->setObjectName("line");
    line->setWordWrap(true);
    QFont font = line->font();
    font.setPointSize(13);
    line->setFont(font);
    line->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(line);
    return line;
}

} // namespace

GetAppSheet::GetAppSheet(const GetAppSheetContent& content, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromStdString(content.title));
    setFixedWidth(400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(0);
    addTitle(this, layout, QString::fromStdString(content.title));
    addLine(this, layout, QString::fromStdString(content.line));
    if (content.qrLink) {
        layout->addSpacing(20);
        auto* link = new QLabel(QString::fromStdString(*content.qrLink), this);
        link->setObjectName("link");
        link->setTextInteractionFlags(Qt::TextSelectableByMouse);
        link->setAlignment(Qt::AlignCenter);
        layout->addWidget(link);
    }
    addDoneRow(this, layout);
}

UnbuiltSheet::UnbuiltSheet(const QString& title, const QString& line, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setMinimumWidth(400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(0);
    addTitle(this, layout, title);
    addLine(this, layout, line);
    addDoneRow(this, layout);
}

} // namespace lumivane
