#include "components/editor/TipTapEditorController.h"

#include "components/editor/TipTapWebView.h"

#include <QJsonArray>
#include <QJsonDocument>

TipTapWebView *TipTapEditorController::webView() const
{
    return m_webView;
}

void TipTapEditorController::setWebView(TipTapWebView *webView)
{
    m_webView = webView;
}

void TipTapEditorController::runCommand(const QString &script) const
{
    if (m_webView)
        m_webView->evaluate(script);
}

void TipTapEditorController::setContent(const QString &markdown) const
{
    if (m_webView)
        m_webView->sendContent(markdown);
}

void TipTapEditorController::setLink(const QString &url) const
{
    runCommand(QStringLiteral("editorBridge.setLink(%1)").arg(scriptString(url)));
}

QString TipTapEditorController::scriptString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Strip the brackets of the one-element array, keeping the quoted string.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}
