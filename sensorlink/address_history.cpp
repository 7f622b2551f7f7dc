#include "sensorlink/address_history.h"

#include <QFile>
#include <algorithm>

#include "support/atomic_replace.h"

namespace vantorel::sensorlink {

std::vector<std::string> LoadAddressHistory(const std::string& path) {
    std::vector<std::string> history;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return history;
    }
    const QByteArray content = file.readAll();
    const std::size_t records = static_cast<std::size_t>(content.size()) / kAddressCountDivisor;
    qsizetype pos = 0;
    for (std::size_t i = 0; i < records && pos < content.size(); ++i) {
        qsizetype end = content.indexOf('\n', pos);
        if (end < 0) {
            end = content.size();
        }
        QByteArray line = content.mid(pos, end - pos);
        pos = end + 1;
        line.truncate(static_cast<qsizetype>(kAddressRecordBytes));
        const qsizetype nul = line.indexOf('\0');
        if (nul >= 0) {
            line.truncate(nul);
        }
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // A foreign or damaged file cannot give an address the records could not store again.
        line.truncate(static_cast<qsizetype>(kAddressMaxLength));
        if (!line.isEmpty()) {
            history.push_back(line.toStdString());
        }
    }
    return history;
}

void RememberAddress(std::vector<std::string>& history, const std::string& address) {
    std::erase(history, address);
    history.insert(history.begin(), address);
    if (history.size() > kAddressHistoryMax) {
        history.resize(kAddressHistoryMax);
    }
}

bool SaveAddressHistory(const std::string& path, const std::vector<std::string>& history,
                        std::string* warning) {
    std::string bytes;
    bytes.reserve(history.size() * (kAddressRecordBytes + 2));
    for (const std::string& address : history) {
        // The records are read back line by line: a line end inside the text would end its record
        // early and shift every record after it, so the text stops before one.
        const std::size_t length =
            std::min({address.find_first_of("\r\n"), address.size(), kAddressMaxLength});
        bytes.append(address, 0, length);
        bytes.append(kAddressRecordBytes - length, '\0');
        bytes.append("\r\n");
    }
    const support::ReplaceResult result = support::ReplaceFile(path, "IPCombo$$", bytes);
    if (warning != nullptr) {
        *warning = support::DirectoryWarningText(path, result);
    }
    return result.Replaced();
}

}  // namespace vantorel::sensorlink
