#include <gtest/gtest.h>

#include <QFile>

#include "bridge/PageResources.h"

namespace padchorus::test {
namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PageResources, theRootAndTheEditorPathServeThePageWithTheVersionFilledIn) {
    for (const char* path : {"/", "/config.html"}) {
        const auto resource = serveResource(QString::fromLatin1(path));
        ASSERT_TRUE(resource.has_value()) << path;
        EXPECT_EQ(resource->mimeType, "text/html; charset=utf-8");
        EXPECT_TRUE(resource->bytes.contains("v" PADCHORUS_VERSION "<")) << path;
        EXPECT_FALSE(resource->bytes.contains("__PADCHORUS_VERSION__")) << path;
        EXPECT_EQ(resource->bytes.size(), fileBytes(QStringLiteral(PADCHORUS_WEB_PAGE)).size() +
                                              qsizetype(sizeof(PADCHORUS_VERSION)) -
                                              qsizetype(sizeof("__PADCHORUS_VERSION__")));
    }
}

TEST(PageResources, theIconIsTheLogoByteForByteOnEveryRequest) {
    const auto first = serveResource(QStringLiteral("/icon.png"));
    const auto second = serveResource(QStringLiteral("/icon.png"));
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(first->mimeType, "image/png");
    EXPECT_EQ(first->bytes, fileBytes(QStringLiteral(PADCHORUS_SOURCE_DIR "/web/icon.png")));
    EXPECT_EQ(first->bytes, second->bytes);
}

TEST(PageResources, onlyTheExactPathsAreKnown) {
    for (const char* path :
         {"/Config.html", "/CONFIG.HTML", "/Icon.png", "/config.html/", "config.html", "",
          "/index.html", "/../config.html", "/config.html?x=1", "//config.html", "/web/config.html",
          "/bridge-shim.js", "/page-backend.js", "/qtwebchannel/qwebchannel.js"}) {
        EXPECT_FALSE(serveResource(QString::fromLatin1(path)).has_value()) << path;
    }
}

}  // namespace
}  // namespace padchorus::test
