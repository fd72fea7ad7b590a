/*
 * Answers the frontend's screenshot and access calls with preset values and logs what they
 * carried. Both adaptors point to the same FakePortalBackend and read its public fields during the
 * call, so a test can change the answer between captures and read the logs afterwards.
 */
#include "fake_portal_backend.h"

namespace orvane::test {

FakePortalBackend::FakePortalBackend()
{
    // The adaptors become children of the backend: it deletes them, and QtDBus finds them there
    // when the object is registered with ExportAdaptors.
    new FakeScreenshotBackend(this);
    new FakeAccessBackend(this);
}

FakeScreenshotBackend::FakeScreenshotBackend(FakePortalBackend *backend)
  : QDBusAbstractAdaptor(backend)
  , m_backend(backend)
{}

uint FakeScreenshotBackend::Screenshot(const QDBusObjectPath &,
                                       const QString &,
                                       const QString &,
                                       const QVariantMap &options,
                                       QVariantMap &results)
{
    m_backend->shots.append(options);
    if (m_backend->response == 0)
        results.insert(QStringLiteral("uri"), m_backend->uri);
    return m_backend->response;
}

FakeAccessBackend::FakeAccessBackend(FakePortalBackend *backend)
  : QDBusAbstractAdaptor(backend)
  , m_backend(backend)
{}

uint FakeAccessBackend::AccessDialog(const QDBusObjectPath &,
                                     const QString &,
                                     const QString &,
                                     const QString &title,
                                     const QString &,
                                     const QString &,
                                     const QVariantMap &,
                                     QVariantMap &)
{
    m_backend->access_titles.append(title);
    return m_backend->access_response;
}

} // namespace orvane::test
