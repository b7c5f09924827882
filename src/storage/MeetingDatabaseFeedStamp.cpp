#include "storage/MeetingDatabase.h"

namespace lumivane {

using storage::SQLiteConnection;

std::int64_t MeetingDatabase::feedStamp() {
    return withConnection([](SQLiteConnection& connection) {
        return connection.scalarInt("PRAGMA application_id", "reading the feed stamp");
    });
}

void MeetingDatabase::setFeedStamp(std::int32_t stamp) {
    withConnection([stamp](SQLiteConnection& connection) {
        // A pragma takes no bound parameters; the value is a number, never text from outside.
        connection.execute("PRAGMA application_id = " + std::to_string(stamp), "writing the feed stamp");
    });
}

} // namespace lumivane
