#include "app/LumivaneApp/SingleInstance.h"

#include "core/base/AtomicFile.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdlib>
#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

namespace lumivane {

namespace {

bool peerIsThisUser(const QLocalSocket* socket) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
}

QString SingleInstance::defaultSocketPath() {
    std::filesystem::path base;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        base = runtime;
    else
        base = std::filesystem::temp_directory_path() / ("lumivane-" + std::to_string(::getuid()));
    return QString::fromStdString((base / "lumivane" / "instance.sock").string());
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments, std::chrono::milliseconds timeout) {
    const auto folder = std::filesystem::path(socketPath_.toStdString()).parent_path();
    try {
        createPrivateDirectories(folder);
    } catch (const FileError&) {
        return Role::alone;
    }

    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(static_cast<int>(timeout.count()))) {
        QByteArray message = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
        message += '\n';
        socket.write(message);
        socket.waitForBytesWritten(static_cast<int>(timeout.count()));
        // The running instance answers once it has taken the arguments.
        if (socket.waitForReadyRead(static_cast<int>(timeout.count())) && socket.readLine().trimmed() == "ok")
            return Role::handedOff;
        return Role::alone;
    }
    const auto error = socket.error();
    if (error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError)
        return Role::alone;

    // Nobody listens: a socket file left by a crashed run goes, then this process serves.
    QLocalServer::removeServer(socketPath_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        delete server;
        return Role::alone;
    }
    server_ = server;
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Role::primary;
}

void SingleInstance::accept() {
    while (auto* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (socket->bytesAvailable() > maximumMessageBytes) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine(maximumMessageBytes);
    const auto document = QJsonDocument::fromJson(line);
    if (!document.isArray()) {
        socket->abort();
        return;
    }
    QStringList arguments;
    for (const auto& value : document.array())
        if (value.isString())
            arguments.push_back(value.toString());
    socket->write("ok\n");
    socket->flush();
    emit argumentsReceived(arguments);
}

} // namespace lumivane
