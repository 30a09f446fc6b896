package com.quarn.broker.isr;

import com.quarn.broker.plugin.RzRecoverableException;
import java.io.IOException;
import java.io.StringReader;
import javax.xml.XMLConstants;
import javax.xml.parsers.DocumentBuilder;
import javax.xml.parsers.DocumentBuilderFactory;
import javax.xml.parsers.ParserConfigurationException;
import org.xml.sax.ErrorHandler;
import org.xml.sax.InputSource;
import org.xml.sax.SAXException;
import org.xml.sax.SAXParseException;

/**
 * Checks that policy content is a well-formed XML document.
 *
 * <p>Policy content comes from outside, so the parser is locked down: a document type declaration
 * is an error (which also rules out entity tricks), external entities, external DTDs and
 * XInclude are off, and the secure-processing limits apply. Nothing is ever fetched from a file
 * or the network. The error handler throws instead of letting the parser print to stderr.
 *
 * <p>A DocumentBuilder is not thread-safe, so each thread keeps its own and resets it per use.
 */
final class PolicyContent {
    private static final DocumentBuilderFactory FACTORY = hardenedFactory();

    private static final ThreadLocal<DocumentBuilder> BUILDER = ThreadLocal.withInitial(PolicyContent::newBuilder);

    private static final ErrorHandler FAIL_ON_ERROR = new ErrorHandler() {
        @Override
        public void warning(SAXParseException e) {
            // Warnings do not make a document ill-formed; dropping them keeps stderr quiet.
        }

        @Override
        public void error(SAXParseException e) throws SAXException {
            throw e;
        }

        @Override
        public void fatalError(SAXParseException e) throws SAXException {
            throw e;
        }
    };

    private PolicyContent() {
    }

    private static DocumentBuilderFactory hardenedFactory() {
        DocumentBuilderFactory f = DocumentBuilderFactory.newDefaultInstance();
        try {
            f.setFeature("http://apache.org/xml/features/disallow-doctype-decl", true);
            f.setFeature("http://xml.org/sax/features/external-general-entities", false);
            f.setFeature("http://xml.org/sax/features/external-parameter-entities", false);
            f.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
            f.setFeature(XMLConstants.FEATURE_SECURE_PROCESSING, true);
        } catch (ParserConfigurationException e) {
            // Parsing without these protections is not an option.
            throw new IllegalStateException("XML parser cannot be hardened", e);
        }
        f.setAttribute(XMLConstants.ACCESS_EXTERNAL_DTD, "");
        f.setAttribute(XMLConstants.ACCESS_EXTERNAL_SCHEMA, "");
        f.setXIncludeAware(false);
        f.setExpandEntityReferences(false);
        f.setValidating(false);
        return f;
    }

    private static DocumentBuilder newBuilder() {
        try {
            // The factory is shared and not guaranteed thread-safe.
            synchronized (FACTORY) {
                return FACTORY.newDocumentBuilder();
            }
        } catch (ParserConfigurationException e) {
            throw new IllegalStateException("XML parser cannot be created", e);
        }
    }

    /** Throws the invalid-content exception unless document is well-formed XML. */
    static void check(String type, String name, String document) {
        if (document == null) {
            throw invalid(type, name, "no document");
        }
        DocumentBuilder builder = BUILDER.get();
        builder.reset();
        builder.setErrorHandler(FAIL_ON_ERROR);
        builder.setEntityResolver((publicId, systemId) -> {
            throw new SAXException("external entity refused: " + systemId);
        });
        try {
            builder.parse(new InputSource(new StringReader(document)));
        } catch (SAXParseException e) {
            throw invalid(type, name, e.getMessage() + " (line " + e.getLineNumber() + ", column " + e.getColumnNumber() + ")");
        } catch (SAXException | IOException e) {
            throw invalid(type, name, e.getMessage());
        }
    }

    private static RzRecoverableException invalid(String type, String name, String reason) {
        return new RzRecoverableException(ISRAdapter.MSG_POLICY_CONTENT_INVALID,
                "Policy content is not a well-formed XML document", type, name, reason);
    }
}
