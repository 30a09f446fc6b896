package com.quarn.broker.isr;

import zelisr.hook.Hook;

/**
 * A business transaction definition: name, content and the URI the registry gives it. The
 * native adapter builds one from name and content, hands it to {@link ISRAdapter} and reads URI
 * and content back from the same object.
 */
public final class BTDDocument {
    private final String name;
    private final String constructedContent;
    private volatile String content;
    private volatile String uri;

    public BTDDocument(String name, String content) {
        this.name = name;
        this.constructedContent = content;
        this.content = content;
        if (Hook.ON) {
            Hook.before("BTDDocument.<init>", name, content);
        }
    }

    private BTDDocument(String name, String content, String uri) {
        this.name = name;
        this.constructedContent = content;
        this.content = content;
        this.uri = uri;
    }

    /** A document as the registry hands it out: built without any test hook. */
    static BTDDocument stored(String name, String content, String uri) {
        return new BTDDocument(name, content, uri);
    }

    String name() {
        return name;
    }

    String content() {
        return content;
    }

    void setStored(String uri, String content) {
        this.uri = uri;
        this.content = content;
    }

    void setUri(String uri) {
        this.uri = uri;
    }

    public String getName() {
        if (Hook.ON) {
            Object r = Hook.before("BTDDocument.getName");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return name;
    }

    /** The registry URI; null until the document has been created, updated or read. */
    public String getUri() {
        if (Hook.ON) {
            Object r = Hook.before("BTDDocument.getUri");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return uri;
    }

    public String getContent() {
        if (Hook.ON) {
            Object r = Hook.before("BTDDocument.getContent");
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return content;
    }

    /** The constructor form, e.g. {@code BTDDocument("name", "content")}. */
    @Override
    public String toString() {
        return "BTDDocument(" + RegistryStore.quote(name) + ", " + RegistryStore.quote(constructedContent) + ")";
    }
}
