#include "frame/GridLocalizer.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <iterator>

namespace frame {

namespace {

QString unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar n = value.at(i + 1);
            if (n == u'n' || n == u't' || n == u'\\') {
                out += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : QChar(u'\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

void GridLocalizer::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Não foi possível abrir o arquivo \"%1\". %2")
                            .arg(path, file.errorString())
                            .toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Não foi possível ler o arquivo \"%1\". %2")
                            .arg(path, file.errorString())
                            .toStdString());

    languages_.clear();
    selected_ = -1;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    QHash<QString, QString>* section = nullptr;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            bool ok = false;
            const int index = line.mid(1, line.size() - 2).trimmed().toInt(&ok);
            section = ok && index >= 0 ? &languages_[index] : nullptr;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || !section) continue;
        section->insert(line.left(eq).trimmed(), unescape(line.mid(eq + 1).trimmed()));
    }
}

void GridLocalizer::selectLanguage(int index) {
    if (languages_.empty()) return;
    selected_ = std::clamp(index, 0, languageCount() - 1);
}

QString GridLocalizer::text(const QString& key, const QString& builtIn) const {
    if (!active_ || selected_ < 0) return builtIn;
    const auto& texts = std::next(languages_.begin(), selected_)->second;
    const auto it = texts.constFind(key);
    return it == texts.constEnd() ? builtIn : *it;
}

}  // namespace frame
