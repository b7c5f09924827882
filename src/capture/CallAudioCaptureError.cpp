#include "capture/CallAudioCaptureError.h"

#include "audio/CaptureError.h"
#include "capture/ProcessTapError.h"
#include "core/concurrency/Cancellation.h"
#include "platform/audio/AudioSystem.h"

#include <filesystem>
#include <system_error>

namespace lumivane {

std::string captureLogCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ProcessTapError& tap) {
        return tap.logCode();
    } catch (const CallAudioCaptureError& call) {
        return call.code();
    } catch (const CaptureError& capture) {
        return "CaptureError:" + std::to_string(int(capture.kind()));
    } catch (const AudioSystemError& server) {
        return std::string(AudioSystemError::domain) + ":" + std::to_string(server.serverError());
    } catch (const std::filesystem::filesystem_error& file) {
        return std::string(file.code().category().name()) + ":" + std::to_string(file.code().value());
    } catch (const std::system_error& system) {
        return std::string(system.code().category().name()) + ":" + std::to_string(system.code().value());
    } catch (const CancellationError&) {
        return "CancellationError:1";
    } catch (...) {
        return "error:0";
    }
}

} // namespace lumivane
