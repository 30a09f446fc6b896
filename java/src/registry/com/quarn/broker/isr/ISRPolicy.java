package com.quarn.broker.isr;

import zelisr.hook.Hook;

/**
 * A policy: type, name, document and the URI the registry gives it. The native adapter builds one
 * from type, name and content, has it check its content, hands it to {@link ISRAdapter}, and then
 * reads the URI (and for a read, the document) back from the same object.
 *
 * <p>Document and URI are written by the registry and may be read from another thread, so both
 * are volatile.
 */
public final class ISRPolicy {
    private final String type;
    private final String name;
    private final String constructedDocument;
    private volatile String document;
    private volatile String uri;

    public ISRPolicy(String type, String name, String document) {
        this.type = type;
        this.name = name;
        this.constructedDocument = document;
        this.document = document;
        if (Hook.ON) {
            Hook.before("ISRPolicy.<init>", type, name, document);
        }
    }

    private ISRPolicy(String type, String name, String document, String uri) {
        this.type = type;
        this.name = name;
        this.constructedDocument = document;
        this.document = document;
        this.uri = uri;
    }

    /** A policy as the registry hands it out: built without any test hook. */
    static ISRPolicy stored(String type, String name, String document, String uri) {
        return new ISRPolicy(type, name, document, uri);
    }

    String type() {
        return type;
    }

    String name() {
        return name;
    }

    String document() {
        return document;
    }

    void setStored(String uri, String document) {
        this.uri = uri;
        this.document = document;
    }

    void setUri(String uri) {
        this.uri = uri;
    }

    public String getName() {
        if (Hook.ON) {
            Object r = Hook.before("ISRPolicy.getName");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return name;
    }

    /** The registry URI; null until the policy has been created, updated or read. */
    public String getUri() {
        if (Hook.ON) {
            Object r = Hook.before("ISRPolicy.getUri");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return uri;
    }

    public String getDocument() {
        if (Hook.ON) {
            Object r = Hook.before("ISRPolicy.getDocument");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return document;
    }

    /**
     * Accepts a well-formed XML document and rejects anything else, including an empty or missing
     * document, with an {@link com.quarn.broker.plugin.RzRecoverableException} of message
     * {@link ISRAdapter#MSG_POLICY_CONTENT_INVALID} whose inserts are type, name and the
     * parser's reason. Document types, entities and external resources are refused.
     */
    public void validateContent() {
        if (Hook.ON) {
            Hook.before("ISRPolicy.validateContent");
        }
        PolicyContent.check(type, name, document);
    }

    /** The constructor form, e.g. {@code ISRPolicy("type", "name", "content")}. */
    @Override
    public String toString() {
        return "ISRPolicy(" + RegistryStore.quote(type) + ", " + RegistryStore.quote(name) + ", "
                + RegistryStore.quote(constructedDocument) + ")";
    }
}
