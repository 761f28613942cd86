#include "components/editor/InsertLinkDialog.h"

#include "platform/Theme.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

InsertLinkDialog::InsertLinkDialog(QWidget *parent)
    : QDialog(parent)
    , m_urlField(new QLineEdit(this))
{
    setObjectName(QStringLiteral("insertLinkDialog"));
    setWindowTitle(tr("Insert Link"));
    setWindowModality(Qt::WindowModal);

    auto *title = new QLabel(tr("Insert Link"), this);
    title->setFont(Theme::font(Theme::TextStyle::Headline));
    auto *message = new QLabel(tr("Enter the URL for the link"), this);
    message->setWordWrap(true);
    m_urlField->setObjectName(QStringLiteral("linkURLField"));
    m_urlField->setPlaceholderText(QStringLiteral("https://example.com"));
    m_urlField->setMinimumWidth(280);
    // A link's address reaches the page in one piece however long it is (a
    // pasted data: address, say): the field takes it whole.
    m_urlField->setMaxLength(std::numeric_limits<int>::max());

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelLinkButton"));
    QPushButton *insertButton = buttons->addButton(tr("Insert"), QDialogButtonBox::AcceptRole);
    insertButton->setObjectName(QStringLiteral("insertLinkButton"));
    insertButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &InsertLinkDialog::insert);
    connect(buttons, &QDialogButtonBox::rejected, this, &InsertLinkDialog::cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addWidget(m_urlField);
    layout->addWidget(buttons);
}

QString InsertLinkDialog::linkAddress(const QString &typed)
{
    // As a browser reads an address: tabs and line breaks (an address pasted
    // from a wrapped line) are dropped wherever they are, and controls and
    // white space around it are trimmed.
    QString address = typed;
    address.removeIf([](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; });
    const auto outside = [](QChar c) { return c.unicode() <= 0x20 || c.isSpace(); };
    qsizetype start = 0;
    qsizetype end = address.size();
    while (start < end && outside(address.at(start)))
        ++start;
    while (end > start && outside(address.at(end - 1)))
        --end;
    return address.mid(start, end - start);
}

void InsertLinkDialog::insert()
{
    const QString url = linkAddress(m_urlField->text());
    m_urlField->clear();
    accept();
    if (!url.isEmpty())
        emit linkInserted(url);
}

void InsertLinkDialog::cancel()
{
    m_urlField->clear();
    reject();
}
