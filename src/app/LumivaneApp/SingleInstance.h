#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace lumivane {

// One running application per user: the first launch listens on a private local socket, a later launch
// hands its arguments (links among them) to it and ends. Only the same user may connect: the socket lies
// in a 0700 folder of $XDG_RUNTIME_DIR and each peer's uid is checked.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Role {
        // This process serves: later launches reach it.
        primary,
        // A running instance took the arguments; this process should end.
        handedOff,
        // Neither serving nor handed off (the socket could not be made); run alone.
        alone,
    };

    static constexpr qint64 maximumMessageBytes = 64 * 1024;

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/lumivane/instance.sock.
    static QString defaultSocketPath();

    Role start(const QStringList& arguments, std::chrono::milliseconds timeout = std::chrono::seconds(3));

signals:
    // Arguments handed over by a later launch, without its program name.
    void argumentsReceived(const QStringList& arguments);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString socketPath_;
    QPointer<QLocalServer> server_;
};

} // namespace lumivane
