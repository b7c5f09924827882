#include "support/TestHttpServer.h"

#include <httplib.h>

#include <gtest/gtest.h>

namespace lumivane::testing {
namespace {

TEST(TestHttpServer, ServesPlainHttpOnLoopback) {
    TestHttpServer server;
    server.server().Get("/ping", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("pong", "text/plain");
    });
    server.start();
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(server.baseUrl().rfind("http://127.0.0.1:", 0), 0u);
    httplib::Client client("127.0.0.1", server.port());
    const auto result = client.Get("/ping");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "pong");
}

TEST(TestHttpServer, ServesHttpsThatOnlyItsOwnCertificateVerifies) {
    TestHttpServer server(TestHttpServer::Scheme::https);
    server.server().Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.body, "application/json");
    });
    server.start();

    httplib::SSLClient trusting("127.0.0.1", server.port());
    trusting.set_ca_cert_path(server.caCertificatePath().c_str());
    trusting.enable_server_certificate_verification(true);
    const auto ok = trusting.Post("/echo", "{\"a\":1}", "application/json");
    ASSERT_TRUE(ok) << httplib::to_string(ok.error());
    EXPECT_EQ(ok->body, "{\"a\":1}");

    httplib::SSLClient strict("127.0.0.1", server.port());
    strict.set_ca_cert_path("/nonexistent");
    strict.enable_server_certificate_verification(true);
    EXPECT_FALSE(strict.Post("/echo", "{}", "application/json"));
}

} // namespace
} // namespace lumivane::testing
