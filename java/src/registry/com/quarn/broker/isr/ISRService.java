package com.quarn.broker.isr;

import zelisr.hook.Hook;

/**
 * An integration service: name, namespace, document and the URI the registry gives it. The
 * three-string constructor describes a service to create, the two-string one a service to look
 * for (its document is null).
 */
public final class ISRService {
    private final String name;
    private final String namespace;
    private final String document;
    private final boolean withDocument;
    private volatile String uri;

    public ISRService(String name, String namespace, String document) {
        this.name = name;
        this.namespace = namespace;
        this.document = document;
        this.withDocument = true;
        if (Hook.ON) {
            Hook.before("ISRService.<init>", name, namespace, document);
        }
    }

    public ISRService(String name, String namespace) {
        this.name = name;
        this.namespace = namespace;
        this.document = null;
        this.withDocument = false;
        if (Hook.ON) {
            Hook.before("ISRService.<init>", name, namespace);
        }
    }

    private ISRService(String name, String namespace, String document, boolean withDocument, String uri) {
        this.name = name;
        this.namespace = namespace;
        this.document = document;
        this.withDocument = withDocument;
        this.uri = uri;
    }

    /** A service with its document, as the registry hands it out: built without any test hook. */
    static ISRService stored(String name, String namespace, String document, String uri) {
        return new ISRService(name, namespace, document, true, uri);
    }

    /** A service without document, as the registry lists it: built without any test hook. */
    static ISRService listed(String name, String namespace, String uri) {
        return new ISRService(name, namespace, null, false, uri);
    }

    String name() {
        return name;
    }

    String namespace() {
        return namespace;
    }

    String document() {
        return document;
    }

    void setUri(String uri) {
        this.uri = uri;
    }

    /** The registry URI; null until the service has been created or read. */
    public String getUri() {
        if (Hook.ON) {
            Object r = Hook.before("ISRService.getUri");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return uri;
    }

    /** The service document; null for a service listed or described without one. */
    public String getDocument() {
        if (Hook.ON) {
            Object r = Hook.before("ISRService.getDocument");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return document;
    }

    public String getName() {
        if (Hook.ON) {
            Object r = Hook.before("ISRService.getName");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return name;
    }

    public String getNamespace() {
        if (Hook.ON) {
            Object r = Hook.before("ISRService.getNamespace");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return namespace;
    }

    /** The constructor form: {@code ISRService("n", "ns", "doc")} or {@code ISRService("n", "ns")}. */
    @Override
    public String toString() {
        return "ISRService(" + RegistryStore.quote(name) + ", " + RegistryStore.quote(namespace)
                + (withDocument ? ", " + RegistryStore.quote(document) : "") + ")";
    }
}
