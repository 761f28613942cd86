#pragma once

#include "AuthHandler.h"
#include "DatabasePool.h"
#include "GatewayRequest.h"
#include "HttpServer.h"
#include "Jwt.h"
#include "Mailbox.h"
#include "RestHandler.h"
#include "SchemaCache.h"
#include "StorageHandler.h"
#include "TestControl.h"

#include <filesystem>
#include <memory>
#include <shared_mutex>

// The HTTP front of the local backend: decodes each request, checks its
// keys, and hands it to the REST, auth or storage handler.
class Gateway
{
public:
    struct Options
    {
        QByteArray restConnInfo;
        QByteArray adminConnInfo;
        QByteArray jwtSecret;
        std::filesystem::path storageDir;
        std::filesystem::path seedFile;
        std::filesystem::path envFile;
        int port = 0;
        bool testMode = false;
    };

    explicit Gateway(Options options);
    ~Gateway();

    // Binds, writes the environment file, then serves until stop().
    int run();
    void stop();

private:
    enum class Interface { Rest, Auth, Storage, Test, Other };

    // Bodies of REST, auth and test requests; storage uploads may be as large as an object.
    static constexpr qint64 maxRequestBody = 4 * 1024 * 1024;

    GatewayResponse serve(HttpServer::Request &httpRequest);
    HttpServer::HeadDecision checkHead(const HttpServer::Request &httpRequest) const;
    Interface interfaceOf(const std::string &target) const;
    GatewayResponse dispatch(GatewayRequest &request, Interface interface, const QStringList &rest);
    // The test endpoints, under /__test/ in test mode only, on the loopback
    // interface and with the service key as apikey:
    //   GET mailbox?email=E        the codes "sent" to E, oldest first
    //   GET / DELETE requests      the request log (method, path, query, body, status) / empty it
    //   POST faults                {"method", "path" (wildcards), "status" (0: none), "count",
    //                              "delay_ms", "hold"}: the next `count` matching requests wait
    //                              (held until POST release when "hold" is true, then delay_ms),
    //                              then get `status` instead of their answer; with status 0 a
    //                              REST request whose wait used up its role's time limit is
    //                              refused, as any REST request out of time is
    //   GET faults                 the faults not yet used up, with the uses left in "count"
    //   DELETE faults              drops every fault and lets held requests go
    //   GET held                   the requests held at this moment (method, path)
    //   POST release               {"method"} lets every held request (of that method) go on
    //   POST expire-codes, age-refresh-tokens, access-token-lifetime   token handling
    //   POST reset                 seed data and files back; mailbox, log, faults, holds and limits cleared
    GatewayResponse testEndpoint(GatewayRequest &request, const QStringList &segments);
    void authenticate(GatewayRequest &request, Interface interface, bool publicRoute);
    static GatewayResponse errorResponse(Interface interface, int status, const QString &message);
    void reset();
    void writeEnvFile(int port) const;

    Options m_options;
    Jwt m_jwt;
    QByteArray m_anonKey;
    QByteArray m_serviceKey;
    QString m_baseUrl;
    std::unique_ptr<DatabasePool> m_restPool;
    std::unique_ptr<DatabasePool> m_adminPool;
    SchemaCache m_schema;
    Mailbox m_mailbox;
    TestControl m_testControl;
    std::unique_ptr<RestHandler> m_rest;
    std::unique_ptr<AuthHandler> m_auth;
    std::unique_ptr<StorageHandler> m_storage;
    std::unique_ptr<HttpServer> m_server;
    // Requests share it; the test-mode reset takes it alone.
    std::shared_mutex m_resetLock;
};
