package com.quarn.broker.isr;

import zelisr.hook.ArrayRule;
import zelisr.hook.Hook;

/**
 * The registry as the native adapter sees it: one process-wide object holding policies, business
 * transaction definitions (BTDs) and integration services in memory.
 *
 * <p>Thread-safe: any number of native threads call in at once. Reads fill the object they are
 * handed; creates and updates set the stored URI on it. Every failure is an
 * {@link com.quarn.broker.plugin.RzRecoverableException} with one of the message numbers below
 * and the identifying strings as inserts.
 *
 * <p>URIs: a policy's is {@code /apiv1/policy/<type>/<name>}, a BTD's
 * {@code /apiv1/business/businesstransactions/<name>}, a service's
 * {@code /apiv1/services/<namespace>/<name>}.
 */
public final class ISRAdapter {
    /** createPolicy: a policy of that type and name exists. Inserts: type, name. */
    public static final long MSG_POLICY_EXISTS = 0xC0002A01L;
    /** updatePolicy, getPolicy, deletePolicy: no such policy. Inserts: type, name. */
    public static final long MSG_POLICY_NOT_FOUND = 0xC0002A02L;
    /** createBTD: a BTD of that name exists. Insert: name. */
    public static final long MSG_BTD_EXISTS = 0xC0002A03L;
    /** updateBTD, getBTD, deleteBTD: no such BTD. Insert: name. */
    public static final long MSG_BTD_NOT_FOUND = 0xC0002A04L;
    /** createService: a service of that name and namespace exists. Inserts: name, namespace. */
    public static final long MSG_SERVICE_EXISTS = 0xC0002A05L;
    /** deleteService: no service of that name. Insert: name. */
    public static final long MSG_SERVICE_NOT_FOUND = 0xC0002A06L;
    /** ISRPolicy.validateContent: not well-formed XML. Inserts: type, name, the parser's reason. */
    public static final long MSG_POLICY_CONTENT_INVALID = 0xC0002A07L;
    /** Any operation: a required object or identifying string is null. Inserts: operation, what. */
    public static final long MSG_ARGUMENT_MISSING = 0xC0002A08L;

    private static final ISRAdapter INSTANCE = new ISRAdapter();

    static {
        if (Hook.SCRIPTED) {
            Hook.onReset(INSTANCE.store::clear);
        }
        if (Hook.ON) {
            Hook.before("ISRAdapter.<clinit>");
        }
    }

    private final RegistryStore store = new RegistryStore();

    private ISRAdapter() {
    }

    public static ISRAdapter getInstance() {
        if (Hook.ON) {
            Object r = Hook.before("ISRAdapter.getInstance");
            if (r != Hook.PROCEED) {
                return (ISRAdapter) r;
            }
        }
        return INSTANCE;
    }

    // ---- policies ----

    /** Stores a new policy and sets its URI. */
    public void createPolicy(ISRPolicy policy) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.createPolicy", policy);
        }
        store.createPolicy(policy);
    }

    public boolean policyExists(ISRPolicy policy) {
        if (Hook.ON) {
            Object r = Hook.before("ISRAdapter.policyExists", policy);
            if (r != Hook.PROCEED) {
                return (Boolean) r;
            }
        }
        return store.policyExists(policy);
    }

    /** Sets URI and document of the stored policy of that type and name on the policy. */
    public void getPolicy(ISRPolicy policy) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.getPolicy", policy);
        }
        store.getPolicy(policy);
    }

    /** The policies of a type, by name, each with name and URI and a null document. */
    public ISRPolicy[] getPoliciesWithoutDoc(String type) {
        if (Hook.ON) {
            Object r = Hook.before("ISRAdapter.getPoliciesWithoutDoc", type);
            if (r instanceof ArrayRule) {
                return ((ArrayRule) r).shape(store.policiesWithoutDoc(type),
                        n -> RegistryStore.policyWithoutDoc(type, n), ISRPolicy[]::new);
            }
            if (r != Hook.PROCEED) {
                return (ISRPolicy[]) r;
            }
        }
        return store.policiesWithoutDoc(type);
    }

    public void deletePolicy(ISRPolicy policy) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.deletePolicy", policy);
        }
        store.deletePolicy(policy);
    }

    /** Replaces the document of an existing policy and sets its URI. */
    public void updatePolicy(ISRPolicy policy) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.updatePolicy", policy);
        }
        store.updatePolicy(policy);
    }

    /** The names of the policies of a type joined by single spaces; empty when there are none. */
    public String getPolicyNames(String type) {
        if (Hook.ON) {
            Object r = Hook.before("ISRAdapter.getPolicyNames", type);
            if (r != Hook.PROCEED) {
                return (String) r;
            }
        }
        return store.policyNames(type);
    }

    // ---- repository settings ----

    /**
     * Keeps the repository settings for the host. They carry credentials: nothing here prints,
     * logs or renders them.
     */
    public void setRepositoryDetails(String s1, String s2, String s3, boolean flag, String s4, String s5, int number) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.setRepositoryDetails", s1, s2, s3, flag, s4, s5, number);
        }
        store.setRepositoryDetails(new Object[] {s1, s2, s3, flag, s4, s5, number});
    }

    /**
     * The settings of the last {@link #setRepositoryDetails} call in argument order (the flag as
     * a Boolean, the number as an Integer), or null before the first call. A copy.
     */
    public Object[] getRepositoryDetails() {
        return store.repositoryDetails();
    }

    // ---- integration services ----

    /** Every service by name, then namespace, with name, namespace and URI and a null document. */
    public ISRService[] getServicesWithoutDoc() {
        if (Hook.ON) {
            Object r = Hook.before("ISRAdapter.getServicesWithoutDoc");
            if (r instanceof ArrayRule) {
                return ((ArrayRule) r).shape(store.servicesWithoutDoc(),
                        n -> RegistryStore.serviceWithoutDoc(n, "ns-" + n), ISRService[]::new);
            }
            if (r != Hook.PROCEED) {
                return (ISRService[]) r;
            }
        }
        return store.servicesWithoutDoc();
    }

    /**
     * The service of that name with its document, or null when there is none. When the name
     * exists in several namespaces, the first namespace in order wins.
     */
    public ISRService getService(String name) {
        if (Hook.ON) {
            Object r = Hook.before("ISRAdapter.getService", name);
            if (r != Hook.PROCEED) {
                return (ISRService) r;
            }
        }
        return store.getService(name);
    }

    /** Deletes the services of that name, in every namespace. */
    public void deleteService(String name) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.deleteService", name);
        }
        store.deleteService(name);
    }

    /** Whether a service of that name and namespace exists. */
    public boolean serviceExists(ISRService service) {
        if (Hook.ON) {
            Object r = Hook.before("ISRAdapter.serviceExists", service);
            if (r != Hook.PROCEED) {
                return (Boolean) r;
            }
        }
        return store.serviceExists(service);
    }

    /** Stores a new service (its document may be null) and sets its URI. */
    public void createService(ISRService service) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.createService", service);
        }
        store.createService(service);
    }

    // ---- business transaction definitions ----

    /** Stores a new BTD and sets its URI. */
    public void createBTD(BTDDocument btd) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.createBTD", btd);
        }
        store.createBTD(btd);
    }

    /** Replaces the content of an existing BTD and sets its URI. */
    public void updateBTD(BTDDocument btd) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.updateBTD", btd);
        }
        store.updateBTD(btd);
    }

    public void deleteBTD(String name) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.deleteBTD", name);
        }
        store.deleteBTD(name);
    }

    /** Sets URI and content of the stored BTD of that name on the document. */
    public void getBTD(BTDDocument btd) {
        if (Hook.ON) {
            Hook.before("ISRAdapter.getBTD", btd);
        }
        store.getBTD(btd);
    }

    /** Every BTD by name, with name, content and URI. */
    public BTDDocument[] getBTDs() {
        if (Hook.ON) {
            Object r = Hook.before("ISRAdapter.getBTDs");
            if (r instanceof ArrayRule) {
                return ((ArrayRule) r).shape(store.btds(),
                        n -> BTDDocument.stored(n, "", RegistryStore.btdUri(n)), BTDDocument[]::new);
            }
            if (r != Hook.PROCEED) {
                return (BTDDocument[]) r;
            }
        }
        return store.btds();
    }

    public boolean btdExists(String name) {
        if (Hook.ON) {
            Object r = Hook.before("ISRAdapter.btdExists", name);
            if (r != Hook.PROCEED) {
                return (Boolean) r;
            }
        }
        return store.btdExists(name);
    }
}
